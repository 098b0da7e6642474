// The diagnostic file the relay writes for one request.
#include "diagnostic_record.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/machine_root.h"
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

std::string DefaultTempFolder() { return platform::SystemTempFolder(); }

std::string DiagnosticTimeNow() {
  const platform::LocalTime now = platform::CurrentLocalTime();
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", now.year, now.month,
                now.day, now.hour, now.minute, now.second, now.millisecond);
  return text;
}

void DiagnosticRecord::Pace(int intervalMs, std::function<bool(int)> pause) {
  intervalMs_ = intervalMs;
  pause_ = std::move(pause);
}

DiagnosticRecord::DiagnosticRecord(const std::string& folder, unsigned peerPort) {
  if (folder.empty() || !platform::IsFolder(folder.c_str())) return;
  const std::string path = folder + "/cvgh" + std::to_string(peerPort) + ".diag";
  // Emptied only under the lock: a reader must never see the old record emptied unlocked.
  file_ = platform::FileWriterLock::AcquireWaiting(path.c_str());
  if (file_ && !file_->Truncate()) file_.reset();
}

// Closing the file releases the lock.
DiagnosticRecord::~DiagnosticRecord() = default;

void DiagnosticRecord::Event(int level, std::string_view identifier,
                             std::initializer_list<Parameter> parameters) {
  Event(level, identifier, std::vector<Parameter>(parameters));
}

void DiagnosticRecord::Event(int level, std::string_view identifier,
                             const std::vector<Parameter>& parameters) {
  if (!file_) return;
  if (written_ && intervalMs_ > 0 && pause_ && !pause_(intervalMs_)) intervalMs_ = 0;
  written_ = true;
  const platform::LocalTime now = platform::CurrentLocalTime();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  std::string line = std::to_string(level) + " T:" + stamp + " " + std::string(identifier) + " -";
  for (const Parameter& p : parameters) {
    line += " \"" + std::string(p.first) + "=" + EscapeValue(p.second) + "\"";
  }
  line += "\n";
  // One write per line, so a reader sees whole lines.
  file_->Write(line);
}

}  // namespace gw::relay
