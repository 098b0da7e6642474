// Tests of the certificate wait on the progress line: its text, and the steps
// GetCertificate reports while it waits.
#include "enrol/certificate_wait_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enrolment_fixture.h"
#include "shell/options.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_server.h"

namespace {

using test_support::ScriptedServer;

TEST(CertificateWaitText, NamesTheCheckAndTheTimeLeft) {
  // The brace fields are the check number, the number of checks, the seconds left and whether the
  // wait has ended. The text uses the first three.
  EXPECT_EQ(CertificateWaitText({3, 30, 270, false}),
            "waiting for the certificate: check 3 of 30, 270 s left");
  EXPECT_EQ(CertificateWaitText({30, 30, 0, false}),
            "waiting for the certificate: check 30 of 30, 0 s left");
}

// The whole wait after an upload, with the certificate placed during the third pause:
// three checks shown, then the line ends.
TEST(CertificateWaitLine, ShowsEachCheckOfTheWaitAndEndsWithIt) {
  test_support::FakeMachine machine;
  test_support::ScopedEnvironment noLocalDir{"CVFW_LOCAL_DIR", nullptr};
  // A single empty 200 answer lets the upload succeed, so GetCertificate goes on to look for the
  // certificate file.
  ScriptedServer server({{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
  ASSERT_TRUE(server.Listening());
  enrol_test::LayOutAgent(machine, {.coreServer = server.Address()});
  test_support::ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
  int pauses = 0;
  // Replaces the pause between checks. The file appears during the third pause, so the next look
  // finds it and the line ends instead of showing a fourth check.
  SetCertificatePause([&](unsigned) {
    if (++pauses == 3) {
      machine.WriteFile(std::string(enrol_test::kBrokerFolderOfAgent) + "broker.crt", "x");
    }
  });
  std::string written;
  // Collects the raw bytes the line writes. Each update starts with a carriage return and ends
  // with an erase-to-end-of-line sequence.
  LiveLine line([&written](std::string_view bytes) { written += bytes; });
  ShowCertificateWait(&line);

  EXPECT_EQ(GetCertificate(nullptr, nullptr), kCertificateReceived);
  // Both hooks are global, so they are cleared before the next test can run with them.
  ShowCertificateWait(nullptr);
  SetCertificatePause(nullptr);

  EXPECT_EQ(written,
            "\rwaiting for the certificate: check 1 of 30, 290 s left\x1b[K"
            "\rwaiting for the certificate: check 2 of 30, 280 s left\x1b[K"
            "\rwaiting for the certificate: check 3 of 30, 270 s left\x1b[K\n");
}

TEST(CertificateWaitLine, WaitThatRunsOutEndsTheLineAfterTheLastCheck) {
  std::vector<CertificateWait> waits;
  SetCertificateWaitObserver([&](const CertificateWait& wait) { waits.push_back(wait); });
  test_support::FakeMachine machine;
  test_support::ScopedEnvironment noLocalDir{"CVFW_LOCAL_DIR", nullptr};
  ScriptedServer server({{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
  ASSERT_TRUE(server.Listening());
  enrol_test::LayOutAgent(machine, {.coreServer = server.Address()});
  test_support::ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
  // The pause does nothing and no certificate is ever written, so all checks run at once and the
  // wait runs out.
  SetCertificatePause([](unsigned) {});

  EXPECT_EQ(GetCertificate(nullptr, nullptr), RESULT_NOT_RECEIVED);
  SetCertificateWaitObserver(nullptr);
  SetCertificatePause(nullptr);

  // Thirty checks, then one last report with ended set, 31 in all.
  ASSERT_EQ(waits.size(), 31u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(waits[i].check, i + 1);
    // The seconds left fall by 10 per check from 290, so check 30 reports 0.
    EXPECT_EQ(waits[i].secondsLeft, static_cast<unsigned>(290 - 10 * i));
    EXPECT_FALSE(waits[i].ended);
  }
  EXPECT_TRUE(waits.back().ended);
}

}  // namespace
