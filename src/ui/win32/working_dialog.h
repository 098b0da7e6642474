// The Working dialog as a Win32 modal dialog (132): the rendered diagnostic file of a
// connection test, refreshed while the relay writes it, and the verdict.
#pragma once

#include <memory>

#include "ui/win32/windows_api.h"

namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest

namespace gw::ui {

class WorkingDiagnostics;

// Shows the dialog owned by `owner` for `test` (set up with the diagnostic flag; its
// workers send it) and returns when the user has closed it. False when the module has no
// Working dialog.
bool RunWorkingDialog(HWND owner, const shell::ResourceModule& resources,
                      std::shared_ptr<conntest::ConnectionTest> test,
                      std::shared_ptr<WorkingDiagnostics> diagnostics);

}  // namespace gw::ui
