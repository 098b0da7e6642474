// The JSON object of a ping test.
#include "console/ping_report.h"

#include "console/json_facts.h"

namespace gw::console {

namespace {

nlohmann::json Milliseconds(const conntest::PingReport& report, std::uint64_t microseconds) {
  // With no time measured, each time is null rather than 0, so an empty run is not read as zero
  // milliseconds.
  if (report.measured == 0) return nullptr;
  // Microseconds become fractional milliseconds: 1500 µs gives 1.5.
  return static_cast<double>(microseconds) / 1000.0;
}

}  // namespace

std::string PingReportJson(const conntest::PingReport& report) {
  const conntest::PingCounts& counts = report.counts;
  // The failure counts are nested under "failures" and the four times under "time_ms", each field
  // named as in the header's layout.
  const nlohmann::json object = {
      {"mode", "t"},
      {"exchanges", counts.exchanges},
      {"failures",
       {{"refused", counts.refused},
        {"timed_out", counts.timedOut},
        {"bad_answer", counts.badAnswer},
        {"wrong_size", counts.wrongSize},
        {"unusable_sizes", counts.unusableSizes}}},
      {"seconds", report.seconds},
      {"rate", report.rate},
      {"time_ms",
       {{"min", Milliseconds(report, report.minimumUs)},
        {"median", Milliseconds(report, report.medianUs)},
        {"p95", Milliseconds(report, report.p95Us)},
        {"max", Milliseconds(report, report.maximumUs)}}}};
  // JsonLine adds the line end and replaces bytes that are not UTF-8.
  return JsonLine(object);
}

}  // namespace gw::console
