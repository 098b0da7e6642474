// Tests of the /t JSON object: every documented key, times in milliseconds with their
// fraction, and null times when none was measured.
#include "console/ping_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace gw::console {

namespace {

using nlohmann::json;

// There are ten records in total: five successes and one of each failure kind. Over 2.0 seconds
// that gives a rate of 10 / 2.0 = 5.0.
TEST(PingReportJson, HoldsCountsDurationRateAndTimes) {
  conntest::PingStatistics statistics;
  // Times are recorded in microseconds and reported in milliseconds, so 120 becomes 0.12.
  for (std::uint64_t us : {120, 210, 215, 480, 3900})
    statistics.Record(conntest::TestFailure::None, us);
  statistics.Record(conntest::TestFailure::Refused, 0);
  // The timed-out, bad-answer and wrong-size records still carry times, and they appear among the
  // eight times listed below. The two records with time 0 do not.
  statistics.Record(conntest::TestFailure::TimedOut, 5000);
  statistics.Record(conntest::TestFailure::BadAnswer, 300);
  statistics.Record(conntest::TestFailure::WrongSize, 310);
  statistics.Record(conntest::TestFailure::UnusableSizes, 0);

  const json object = json::parse(PingReportJson(statistics.Report(2.0)));
  EXPECT_EQ(object["mode"], "t");
  EXPECT_EQ(object["exchanges"], 10);
  EXPECT_EQ(object["failures"], (json{{"refused", 1},
                                      {"timed_out", 1},
                                      {"bad_answer", 1},
                                      {"wrong_size", 1},
                                      {"unusable_sizes", 1}}));
  EXPECT_DOUBLE_EQ(object["seconds"].get<double>(), 2.0);
  EXPECT_DOUBLE_EQ(object["rate"].get<double>(), 5.0);
  // Eight times: 0.12 0.21 0.215 0.3 0.31 0.48 3.9 5.0 ms.
  EXPECT_DOUBLE_EQ(object["time_ms"]["min"].get<double>(), 0.12);
  // The expected 0.3 is the fourth of the eight sorted times, not 0.305, the mean of the middle
  // two.
  EXPECT_DOUBLE_EQ(object["time_ms"]["median"].get<double>(), 0.3);
  // With only eight times, the 95th percentile is expected to be the largest one.
  EXPECT_DOUBLE_EQ(object["time_ms"]["p95"].get<double>(), 5.0);
  EXPECT_DOUBLE_EQ(object["time_ms"]["max"].get<double>(), 5.0);
}

// The only record is an unusable-sizes record with no time. The counts are still reported, but
// every time key must be JSON null rather than zero.
TEST(PingReportJson, TimesAreNullWhenNoExchangeWentOut) {
  conntest::PingStatistics statistics;
  statistics.Record(conntest::TestFailure::UnusableSizes, 0);
  const json object = json::parse(PingReportJson(statistics.Report(1.0)));
  EXPECT_EQ(object["failures"]["unusable_sizes"], 1);
  for (const char* key : {"min", "median", "p95", "max"}) {
    EXPECT_TRUE(object["time_ms"][key].is_null()) << key;
  }
}

}  // namespace

}  // namespace gw::console
