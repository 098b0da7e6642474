// The Working dialog: the rendered diagnostic file of a connection test, refreshed while
// the relay writes it, and the verdict. Modal over the window; its workers reach it only
// through a view that drops their calls once the dialog is gone.
#pragma once

#include <memory>

class QWidget;
namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest
namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

class WorkingDiagnostics;

// Shows the dialog, centred on the owner's window, for `test` (set up with the diagnostic
// flag; its workers send it) and returns when the user has closed it. False when the
// module has no Working dialog.
bool RunWorkingDialog(QWidget* owner, const shell::ResourceModule& resources,
                      std::shared_ptr<conntest::ConnectionTest> test,
                      std::shared_ptr<WorkingDiagnostics> diagnostics);

}  // namespace gw::ui
