// Until the diagnostic rendering lands, the dialog shows the diagnostic file's raw lines.
#include "ui/relay_diagnostics.h"

#include <chrono>
#include <thread>

#include "conntest/diagnostic_file.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kWaitChecks = 20;
constexpr unsigned kWaitPauseMs = 500;

class RawDiagnostics : public WorkingDiagnostics {
 public:
  bool WaitForFile(ConnectionTest& test) override {
    for (int i = 0; i < kWaitChecks; ++i) {
      std::string text;
      if (Read(test, text) && !text.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPauseMs));
    }
    return false;
  }
  bool Render(ConnectionTest& test, std::string& text) override {
    std::string content;
    if (!Read(test, content) || content.size() == lastSize_) return false;
    lastSize_ = content.size();
    text = std::move(content);
    return true;
  }
  bool IsBusy(ConnectionTest& test) override {
    char path[260];
    return GetDiagFileName(test, path, sizeof path) && platform::IsFileBusy(path);
  }
  bool Delete(ConnectionTest& test) override {
    char path[260];
    return GetDiagFileName(test, path, sizeof path) && platform::DeleteFileAt(path);
  }

 private:
  static bool Read(ConnectionTest& test, std::string& content) {
    char path[260];
    return GetDiagFileName(test, path, sizeof path) &&
           platform::ReadWholeFile(path, kMaxFileBytes, content);
  }
  std::size_t lastSize_ = 0;
};

}  // namespace

std::shared_ptr<WorkingDiagnostics> MakeRelayDiagnostics() {
  return std::make_shared<RawDiagnostics>();
}
