// The diagnostic file the relay writes for one request.
#include "diagnostic_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "soap_text.h"

namespace gw::relay {

namespace {

// Values are XML-escaped (a double quote would end the parameter early) and kept on
// their line.
std::string EscapeValue(std::string_view text) {
  std::string out = XmlEscape(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

std::string DefaultTempFolder() {
  const char* root = std::getenv("GATEWRIGHT_SYSROOT");
  std::string folder = root && *root ? root : "";
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/tmp";
}

std::string DiagnosticTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long milliseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                milliseconds);
  return text;
}

void DiagnosticRecord::Pace(int intervalMs, std::function<bool(int)> pause) {
  intervalMs_ = intervalMs;
  pause_ = std::move(pause);
}

DiagnosticRecord::DiagnosticRecord(const std::string& folder, unsigned peerPort) {
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  const std::string path = folder + "/cvgh" + std::to_string(peerPort) + ".diag";
  // No O_TRUNC before the lock: a reader must never see the old record emptied unlocked.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (ftruncate(fd_, 0) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

DiagnosticRecord::~DiagnosticRecord() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
}

void DiagnosticRecord::Event(int level, std::string_view identifier,
                             std::initializer_list<Parameter> parameters) {
  Event(level, identifier, std::vector<Parameter>(parameters));
}

void DiagnosticRecord::Event(int level, std::string_view identifier,
                             const std::vector<Parameter>& parameters) {
  if (fd_ < 0) return;
  if (written_ && intervalMs_ > 0 && pause_ && !pause_(intervalMs_)) intervalMs_ = 0;
  written_ = true;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::string line = std::to_string(level) + " T:" + stamp + " " + std::string(identifier) + " -";
  for (const Parameter& p : parameters) {
    line += " \"" + std::string(p.first) + "=" + EscapeValue(p.second) + "\"";
  }
  line += "\n";
  // Normally one write per line, so a reader sees whole lines.
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace gw::relay
