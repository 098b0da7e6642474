// The JSON object of /t --json.
#pragma once

#include <string>

#include "conntest/ping_statistics.h"

namespace gw::console {

// {"mode":"t","exchanges":N,"failures":{"refused":..,"timed_out":..,"bad_answer":..,
// "wrong_size":..,"unusable_sizes":..},"seconds":..,"rate":..,"time_ms":{"min":..,
// "median":..,"p95":..,"max":..}}; the times are null when none was measured.
std::string PingReportJson(const conntest::PingReport& report);

}  // namespace gw::console
