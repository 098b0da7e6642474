// The record the relay keeps of one request when the client asks for it with the header
// "CVDiagnostic: 1": the file "cvgh<client's port>.diag" in the machine's temp folder, one
// event per line ("<level> T:<hh:mm:ss> <identifier> - "name=value" ..."), held under the
// writer's lock (platform::FileWriterLock) for as long as the relay still works on the
// request, which is how the client tells that the record is complete. Paced, the events
// are spread out in time (the relay stays busy with the record), so that a watcher sees
// the file grow.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace gw::relay {

inline constexpr const char* kDiagnosticHeader = "CVDiagnostic";

// The machine's temp folder as the client sees it ($GATEWRIGHT_SYSROOT/tmp, else /tmp on
// Linux and the Windows folder's temp on Windows).
std::string DefaultTempFolder();

// The local time now as a diagnostic date value: "YYYY-MM-DD hh:mm:ss.mmm".
std::string DiagnosticTimeNow();

class DiagnosticRecord {
 public:
  // Starts the record in folder for a client on peerPort. Records nothing when folder is
  // empty or does not exist (it is never created) or the file cannot be made.
  DiagnosticRecord(const std::string& folder, unsigned peerPort);
  // Every event after the first waits intervalMs through `pause` first (which returns
  // false when the relay stops; the rest is then written at once).
  void Pace(int intervalMs, std::function<bool(int)> pause);
  bool Active() const { return file_ != nullptr; }
  // Releases the lock: the record is complete.
  ~DiagnosticRecord();
  DiagnosticRecord(const DiagnosticRecord&) = delete;
  DiagnosticRecord& operator=(const DiagnosticRecord&) = delete;

  using Parameter = std::pair<std::string_view, std::string_view>;
  void Event(int level, std::string_view identifier, std::initializer_list<Parameter> parameters);
  // The same with parameters gathered at run time.
  void Event(int level, std::string_view identifier, const std::vector<Parameter>& parameters);

 private:
  std::unique_ptr<platform::FileWriterLock> file_;
  int intervalMs_ = 0;
  std::function<bool(int)> pause_;
  bool written_ = false;
};

}  // namespace gw::relay
