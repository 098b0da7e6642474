// The Working dialog's view of the diagnostic file that the relay writes for a test.
#pragma once

#include <memory>

#include "ui/working_logic.h"

namespace gw::ui {

std::shared_ptr<WorkingDiagnostics> MakeRelayDiagnostics();

}  // namespace gw::ui
