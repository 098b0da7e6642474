// The relay's diagnostic file for a test, as the Working dialog reads it.
#include "ui/relay_diagnostics.h"

#include "conntest/diagnostic_file.h"
#include "diagnostics/diagnostic_render.h"

namespace {

// The diagnostic file the relay writes for the window's test, rendered through the
// message catalog in the install language.
class RelayDiagnostics : public WorkingDiagnostics {
 public:
  bool WaitForFile(ConnectionTest& test) override { return WaitForDiagFile(test); }
  bool Render(ConnectionTest& test, std::string& text) override {
    return RenderDiagFile(test, text);
  }
  bool IsBusy(ConnectionTest& test) override { return IsDiagFileBusy(test); }
  bool Delete(ConnectionTest& test) override { return DeleteDiagFile(test); }
};

}  // namespace

std::shared_ptr<WorkingDiagnostics> MakeRelayDiagnostics() {
  return std::make_shared<RelayDiagnostics>();
}
