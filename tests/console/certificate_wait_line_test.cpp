// Tests of the certificate wait on the progress line: its text, and the steps
// GetCertificate reports while it waits.
#include "console/certificate_wait_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "enrol/enrolment_fixture.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_server.h"

namespace gw::console {

namespace {

using test_support::ScriptedServer;

TEST(CertificateWaitText, NamesTheCheckAndTheTimeLeft) {
  EXPECT_EQ(CertificateWaitText({3, 30, 270, false}),
            "waiting for the certificate: check 3 of 30, 270 s left");
  EXPECT_EQ(CertificateWaitText({30, 30, 0, false}),
            "waiting for the certificate: check 30 of 30, 0 s left");
}

// An agent whose upload is taken, so that GetCertificate waits; the pauses are counted,
// not slept, and the certificate is placed during the pause `deliverAtPause_` (0: never).
class CertificateWaitLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Listening());
    enrol::LayOutAgent(machine_, {.coreServer = server_.Address()});
    relay_.emplace("GATEWRIGHT_RELAY", server_.Address().c_str());
    context_.inspection = enrol::ArrivedCertificatesAsIssued();  // the "x" placed below
    context_.pause = [this](unsigned) {
      if (++pauses_ == deliverAtPause_) {
        machine_.WriteFile(std::string(enrol::kBrokerFolderOfAgent) + "broker.crt", "x");
      }
    };
  }

  test_support::FakeMachine machine_;
  test_support::ScopedEnvironment noLocalDir_{"CVFW_LOCAL_DIR", nullptr};
  ScriptedServer server_{{{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}}};
  std::optional<test_support::ScopedEnvironment> relay_;
  int pauses_ = 0;
  int deliverAtPause_ = 0;
  enrol::CertificateRequestContext context_;
};

// The certificate placed during the third pause: three checks shown, then the line ends.
TEST_F(CertificateWaitLine, ShowsEachCheckOfTheWaitAndEndsWithIt) {
  deliverAtPause_ = 3;
  std::string written;
  LiveLine line([&written](std::string_view bytes) { written += bytes; });
  context_.waitObserver = ShowCertificateWait(&line);

  EXPECT_EQ(enrol::GetCertificate(context_, nullptr, nullptr), enrol::kCertificateReceived);

  EXPECT_EQ(written,
            "\rwaiting for the certificate: check 1 of 30, 290 s left\x1b[K"
            "\rwaiting for the certificate: check 2 of 30, 280 s left\x1b[K"
            "\rwaiting for the certificate: check 3 of 30, 270 s left\x1b[K\n");
}

TEST_F(CertificateWaitLine, WaitThatRunsOutEndsTheLineAfterTheLastCheck) {
  std::vector<enrol::CertificateWait> waits;
  context_.waitObserver = [&](const enrol::CertificateWait& wait) { waits.push_back(wait); };

  EXPECT_EQ(enrol::GetCertificate(context_, nullptr, nullptr), enrol::RESULT_NOT_RECEIVED);

  ASSERT_EQ(waits.size(), 31u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(waits[i].check, i + 1);
    EXPECT_EQ(waits[i].secondsLeft, static_cast<unsigned>(290 - 10 * i));
    EXPECT_FALSE(waits[i].ended);
  }
  EXPECT_TRUE(waits.back().ended);
}

}  // namespace

}  // namespace gw::console
