// A connection test that asks for a diagnostic file, against the stand-in relay: the
// file is awaited, rendered while the relay still writes it and once more after, with
// the shipped catalogs, in English and in German.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "conntest/diagnostic_file.h"
#include "diagnostics/diagnostic_render.h"
#include "http/core_services.h"
#include "platform/clock.h"
#include "support/child_program.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::diagnostics {

namespace {

using test_support::ChildProgram;

// Bounds every wait, so that a fault fails the test instead of hanging it.
constexpr int kProgramLimitMs = 60000;
// The Working dialog's refresh period.
constexpr unsigned kRefreshMs = 500;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every line matches its pattern, in order, and there are as many of both.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  ASSERT_EQ(lines.size(), patterns.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << "line " << i << ": " << lines[i] << "\npattern: " << patterns[i];
  }
}

class RenderEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
        "\"CoreServer\"=\"core.example.test\"\n");
    // Fourteen events over 2.8 seconds: several refreshes see the file grow.
    ASSERT_TRUE(relay_.Start({RELAY_PROGRAM, "--listen", "127.0.0.1:0", "--temp-dir",
                              machine_.Path("tmp"), "--diag-duration-ms", "2800"},
                             {}));
    ASSERT_TRUE(relay_.WaitForLines(ChildProgram::Output, 1, kProgramLimitMs,
                                    [](const std::string&) { return true; }));
    relayAddress_.emplace("GATEWRIGHT_RELAY", relay_.Lines(ChildProgram::Output).front().c_str());
  }

  test_support::FakeMachine machine_;
  // The install language of this process: English.
  test_support::ScopedEnvironment language_{"LC_ALL", "en_US.UTF-8"};
  ChildProgram relay_;
  std::optional<test_support::ScopedEnvironment> relayAddress_;
};

TEST_F(RenderEndToEnd, RendersTheWholeExchangeWhileTheRelayWritesAndAfter) {
  conntest::ConnectionTest test;
  test.SetWebPath(http::kTestServicePath);
  test.SetSizes(2000, 50);
  test.SetCredentials("", "");
  test.SetDiagnostic(1);
  ASSERT_TRUE(test.SendTestRequest());
  // As in the Working dialog: one thread reads the answer, this one watches the file.
  std::thread reader([&test] { test.ReadTestResponse(); });

  ASSERT_TRUE(conntest::WaitForDiagFile(test));
  std::string shown;
  std::vector<std::size_t> linesWhileBusy;
  const std::uint64_t limit = platform::TickCountMs() + kProgramLimitMs;
  while (conntest::IsDiagFileBusy(test) && platform::TickCountMs() < limit) {
    std::string text;
    if (RenderDiagFile(test, text)) {
      shown = text;
      linesWhileBusy.push_back(Lines(text).size());
    }
    platform::SleepMs(kRefreshMs);
  }
  std::string text;
  if (RenderDiagFile(test, text)) shown = text;
  reader.join();
  EXPECT_EQ(test.GetResult(), 1);

  ASSERT_GE(linesWhileBusy.size(), 2u) << "the file was not seen growing";
  EXPECT_LT(linesWhileBusy.front(), 14u);
  const std::string port = std::to_string(test.GetLocalPort());
  const std::string number = R"(\d{1,3}(,\d{3})*)";
  // The relay's "hh:mm:ss" padded to nine columns, then three spaces.
  const std::string time = R"(\d\d:\d\d:\d\d    )";
  ExpectLines(
      Lines(shown),
      {
          time + "Request POST http://core\\.example\\.test/[^ ]+ received from 127\\.0\\.0\\.1:" +
              port + R"( at \d\d/\d\d/\d{4} \d\d:\d\d:\d\d [AP]M, 2,\d{3} bytes\.)",
          time +
              R"(The request carries \d+ headers: Host: core\.example\.test; .*; CVDiagnostic: 1\.)",
          time + "Reading the request: done after " + number + " ms\\.",
          time +
              R"(Opening an HTTP connection to core\.example\.test \(proxy server: '', proxy user: ''\)\.)",
          time + R"(Connecting to 127\.0\.0\.1\.)",
          time +
              R"(Connected to the core server core\.example\.test through the Gatehouse gatehouse\.example\.test in )" +
              number + " ms\\.",
          time + "Sending the request POST /[^ ]+\\.",
          time + "Forwarding it to the core server: done after " + number + " ms\\.",
          time + "Running the test service: done after " + number + " ms\\.",
          time + "Waiting for the answer\\.",
          time + "Answer received: status 200 OK\\.",
          time + "Answer 200 OK relayed to the client: " + number + " bytes, " + number +
              " ms in all\\.",
          time + "Sending the answer back: done after " + number + " ms\\.",
          time +
              R"(Request handled\. The relay passed the test request on\. \(\w{3} \d\d \w{3} \d{4} )"
              R"(\d\d:\d\d:\d\d [AP]M \w+; 2 details: result=ok, time=[-0-9: .]+\))",
      });

  // The same file in German.
  test.SetLastSeenSize(0);
  ASSERT_TRUE(RenderDiagFileIn(test, CATALOG_FOLDER, "DEU", text));
  const std::string zahl = R"(\d{1,3}(\.\d{3})*)";
  const std::vector<std::string> german = Lines(text);
  ASSERT_EQ(german.size(), 14u);
  ExpectLines(
      {german[0], german[2], german[11], german[13]},
      {
          time + "Anfrage POST http://core\\.example\\.test/[^ ]+ von 127\\.0\\.0\\.1:" + port +
              R"( am \d\d\.\d\d\.\d{4} um \d\d:\d\d:\d\d erhalten, 2\.\d{3} Bytes\.)",
          time + "Anfrage lesen: erledigt nach " + zahl + " ms\\.",
          time + "Antwort 200 OK an den Client weitergegeben: " + zahl + " Bytes, insgesamt " +
              zahl + " ms\\.",
          time +
              R"(Anfrage bearbeitet\. Das Relay hat die Testanfrage weitergeleitet\. \(\w{2} \d\d \w{3} )"
              R"(\d{4} \d\d:\d\d:\d\d \w+; 2 Angaben: result=ok, time=[-0-9: .]+\))",
      });

  EXPECT_TRUE(conntest::DeleteDiagFile(test));
  relay_.Terminate();
  EXPECT_EQ(relay_.Wait(kProgramLimitMs), 0);
}

}  // namespace

}  // namespace gw::diagnostics
