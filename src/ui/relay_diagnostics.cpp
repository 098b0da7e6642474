// The relay's diagnostic file for a test, as the Working dialog reads it.
#include "ui/relay_diagnostics.h"

#include "conntest/diagnostic_file.h"
#include "diagnostics/diagnostic_render.h"

namespace gw::ui {

namespace {

// The diagnostic file the relay writes for the window's test, rendered through the
// message catalog in the install language.
class RelayDiagnostics : public WorkingDiagnostics {
 public:
  bool WaitForFile(conntest::ConnectionTest& test) override {
    return conntest::WaitForDiagFile(test);
  }
  bool Render(conntest::ConnectionTest& test, std::string& text) override {
    return diagnostics::RenderDiagFile(test, text);
  }
  bool IsBusy(conntest::ConnectionTest& test) override { return conntest::IsDiagFileBusy(test); }
  bool Delete(conntest::ConnectionTest& test) override { return conntest::DeleteDiagFile(test); }
};

}  // namespace

std::shared_ptr<WorkingDiagnostics> MakeRelayDiagnostics() {
  return std::make_shared<RelayDiagnostics>();
}

}  // namespace gw::ui
