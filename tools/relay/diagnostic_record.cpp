// The diagnostic file the relay writes for one request.
#include "diagnostic_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "soap_text.h"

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
  if (fd_ < 0) return;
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
