// "gatewright /t" as a user runs it, against the stand-in relay: its trace log holds the
// report lines of every exchange, and it stops cleanly when its standard input ends.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_program.h"
#include "support/pseudo_terminal.h"
#include "http/core_services.h"
#include "support/fake_machine.h"

namespace gw::conntest {

namespace {

using test_support::ChildProgram;

// Bounds every wait on the two programs, so that a fault fails the test instead of hanging.
constexpr int kProgramLimitMs = 60000;

class PingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STRNE(GATEWRIGHT_PROGRAM, "") << "built without the gatewright program";
    ASSERT_STRNE(RELAY_PROGRAM, "") << "built without the stand-in relay";
    machine_.MakeFolder("log");
    machine_.WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
        "\"CoreServer\"=\"core.example.test\"\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]\n"
        "\"LogPath\"=\"" + machine_.Path("log") + "\"\n");
    ASSERT_TRUE(relay_.Start({RELAY_PROGRAM, "--listen", "127.0.0.1:0", "--user", "gw-user",
                              "--password", "gw-secret"},
                             {}));
    ASSERT_TRUE(relay_.WaitForLines(ChildProgram::Output, 1, kProgramLimitMs,
                                    [](const std::string&) { return true; }));
    relayAddress_ = relay_.Lines(ChildProgram::Output).front();
  }

  // Runs gatewright with `arguments` until the relay has seen `exchanges` requests for
  // `webPath`, then ends its standard input (the box's OK) and waits for its exit.
  int RunUntil(const std::vector<std::string>& arguments, const char* webPath,
               std::size_t exchanges) {
    std::vector<std::string> command{GATEWRIGHT_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProgram gatewright;
    EXPECT_TRUE(gatewright.Start(command, {"GATEWRIGHT_RELAY=" + relayAddress_,
                                           "GATEWRIGHT_SYSROOT=" + machine_.Root()}));
    const std::string requestLine =
        std::string("POST http://core.example.test") + webPath + " HTTP/1.1";
    EXPECT_TRUE(relay_.WaitForLines(ChildProgram::Error, exchanges, kProgramLimitMs,
                                    [&](const std::string& line) {
                                      return line.find(requestLine) != std::string::npos;
                                    }));
    gatewright.CloseInput();
    const int status = gatewright.Wait(kProgramLimitMs);
    output_ = gatewright.Lines(ChildProgram::Output);
    errors_ = gatewright.Lines(ChildProgram::Error);
    return status;
  }

  // Stops the relay; the number of requests for `webPath` it logged in all.
  std::size_t StopRelay(const char* webPath) {
    relay_.Terminate();
    EXPECT_EQ(relay_.Wait(kProgramLimitMs), 0);
    const std::string requestLine =
        std::string("POST http://core.example.test") + webPath + " HTTP/1.1";
    std::size_t requests = 0;
    for (const std::string& line : relay_.Lines(ChildProgram::Error)) {
      requests += line.find(requestLine) != std::string::npos ? 1 : 0;
    }
    return requests;
  }

  // The log's messages (time stamps removed).
  std::vector<std::string> LogMessages() const {
    static const std::regex timeStamp(
        R"(^[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> messages;
    std::istringstream log(machine_.ReadFile("log/gatewright.log"));
    for (std::string line; std::getline(log, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_search(line, match, timeStamp)) << line;
      messages.push_back(match.suffix());
    }
    return messages;
  }

  test_support::FakeMachine machine_;
  ChildProgram relay_;
  std::string relayAddress_;
  // What the last program run wrote.
  std::vector<std::string> output_;
  std::vector<std::string> errors_;
};

// The sum of the counts of the "Ping succeeded" lines; every other ping line is named.
int SucceededExchanges(const std::vector<std::string>& messages,
                       std::vector<std::string>& otherPingLines) {
  static const std::regex success(R"(Ping succeeded (\d+) times, average time \d+)");
  int total = 0;
  for (const std::string& message : messages) {
    std::smatch match;
    if (std::regex_match(message, match, success)) {
      total += std::stoi(match[1]);
    } else if (message.rfind("Ping ", 0) == 0) {
      otherPingLines.push_back(message);
    }
  }
  return total;
}

TEST_F(PingEndToEnd, ShortFormReportsEveryExchangeAndStopsAtEndOfInput) {
  EXPECT_EQ(RunUntil({"/t", "100", "200", "4"}, http::kTestServicePath, 404), 0);
  const std::size_t requests = StopRelay(http::kTestServicePath);

  const std::vector<std::string> messages = LogMessages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Gatewright Started with 1st param:  /t");
  std::vector<std::string> others;
  EXPECT_EQ(SucceededExchanges(messages, others), static_cast<int>(requests));
  EXPECT_GE(requests, 404u);
  EXPECT_EQ(others, std::vector<std::string>{
                        std::string("Ping 4 threads sending 100 bytes and recieving 200 bytes "
                                    "at web path ") +
                        http::kTestServicePath});
  // Every answer was right: nothing but the start line and the ping lines.
  for (const std::string& message : messages) {
    EXPECT_TRUE(message == messages[0] || message.rfind("Ping ", 0) == 0) << message;
  }
  // Standard error is no terminal: no progress line; the box, then the report.
  ASSERT_EQ(output_.size(), 5u);
  EXPECT_EQ(output_[0], "Gatewright");
  EXPECT_EQ(output_[1], "Test in progress.  Press OK to stop.");
  EXPECT_TRUE(std::regex_match(output_[2], std::regex(R"(exchanges: \d+ in \d+\.\d\d s, \d+\.\d per second)")))
      << output_[2];
  EXPECT_EQ(output_[3],
            "failures: 0 (refused 0, timed out 0, bad answer 0, wrong size 0, unusable sizes 0)");
  EXPECT_TRUE(output_[4].starts_with("exchange time: min ")) << output_[4];
  EXPECT_EQ(errors_, std::vector<std::string>{});
}

// At a terminal the test shows its progress line, rewritten in place, and the report
// after OK; the trace log holds none of it.
TEST_F(PingEndToEnd, AtATerminalShowsTheProgressLineAndTheSummary) {
  test_support::PseudoTerminalProgram gatewright;
  ASSERT_TRUE(gatewright.Start({GATEWRIGHT_PROGRAM, "/t", "100", "200", "2"},
                               {"GATEWRIGHT_RELAY=" + relayAddress_,
                                "GATEWRIGHT_SYSROOT=" + machine_.Root(), "TERM=xterm"}));
  ASSERT_TRUE(gatewright.WaitFor("Test in progress.  Press OK to stop.", kProgramLimitMs));
  // A refresh after exchanges have been made, with no failure among them.
  EXPECT_TRUE(gatewright.WaitFor(", failures 0, ", kProgramLimitMs)) << gatewright.Shown();
  ASSERT_TRUE(gatewright.Type("\n"));
  EXPECT_EQ(gatewright.Wait(kProgramLimitMs), 0);

  const std::string shown = gatewright.Shown();
  static const std::regex live(R"(\rexchanges [1-9]\d*, failures 0, \d+\.\d per second\x1b\[K)");
  EXPECT_TRUE(std::regex_search(shown, live)) << shown;
  static const std::regex summary(
      R"(\r\nexchanges: [1-9]\d* in \d+\.\d\d s, \d+\.\d per second\r\n)"
      R"(failures: 0 \(refused 0, timed out 0, bad answer 0, wrong size 0, unusable sizes 0\)\r\n)"
      R"(exchange time: min \d+\.\d\d ms, median \d+\.\d\d ms, 95th percentile \d+\.\d\d ms, )"
      R"(max \d+\.\d\d ms\r\n$)");
  EXPECT_TRUE(std::regex_search(shown, summary)) << shown;
  for (const std::string& message : LogMessages()) {
    EXPECT_EQ(message.find("exchange"), std::string::npos) << message;
  }
}

TEST_F(PingEndToEnd, LongFormSendsTheCredentials) {
  EXPECT_EQ(RunUntil({"/t", "100", "200", "2", "gw-user", "gw-secret"},
                     http::kCertificateServicePath, 50),
            0);
  const std::size_t requests = StopRelay(http::kCertificateServicePath);

  const std::vector<std::string> messages = LogMessages();
  std::vector<std::string> others;
  EXPECT_EQ(SucceededExchanges(messages, others), static_cast<int>(requests));
  EXPECT_EQ(others, std::vector<std::string>{
                        std::string("Ping 2 threads sending 100 bytes and recieving 200 bytes "
                                    "at web path ") +
                        http::kCertificateServicePath});
  for (const std::string& message : messages) {
    EXPECT_EQ(message.find("Response problem"), std::string::npos) << message;
  }
}

TEST_F(PingEndToEnd, WrongPasswordIsRefusedOnEveryExchange) {
  EXPECT_EQ(
      RunUntil({"/t", "100", "200", "1", "gw-user", "wrong"}, http::kCertificateServicePath, 5), 0);
  const std::size_t requests = StopRelay(http::kCertificateServicePath);

  const std::vector<std::string> messages = LogMessages();
  std::size_t refused = 0;
  for (const std::string& message : messages) {
    refused += message == "Response problem; ret = 0, status = 401" ? 1 : 0;
  }
  // The exchanges took place (they count as done), and each answer was a refusal.
  std::vector<std::string> others;
  EXPECT_EQ(SucceededExchanges(messages, others), static_cast<int>(requests));
  EXPECT_EQ(refused, requests);
}

}  // namespace

}  // namespace gw::conntest
