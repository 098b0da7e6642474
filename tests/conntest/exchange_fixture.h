// What the connection-test tests share: a fake machine that names the core server, the
// relay address pointed at a test server, the trace log in a file of the test's own, and
// the answers a core server gives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::conntest {

inline constexpr const char* kCoreServer = "core.example.test";

class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest();

  // Points the relay address (GATEWRIGHT_RELAY) at `address`.
  void UseRelay(const std::string& address);
  // The trace log's lines written during the test, time stamps removed.
  std::vector<std::string> LogLines() const;

  test_support::FakeMachine machine_;
  test_support::CapturedTrace trace_{machine_.Path("test.log")};
  std::optional<test_support::ScopedEnvironment> relay_;
};

// A complete HTTP answer with a "Content-Length" for `body`.
std::string HttpAnswer(const std::string& statusLine, const std::string& body);
// A SOAP answer whose result element holds `result`, within `openTag`/`closeTag`.
std::string SoapAnswerBody(const std::string& result, const std::string& openTag = "<CVTestResult>",
                           const std::string& closeTag = "</CVTestResult>");
// A 200 answer carrying `result`.
std::string GoodAnswer(const std::string& result);

// An address where nothing listens: a port that was free a moment ago.
std::string DeadAddress();

}  // namespace gw::conntest
