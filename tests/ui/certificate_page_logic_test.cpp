// The certificate page's logic against the stand-in relay and core server, in a fake
// machine with an agent laid out.
#include "ui/certificate_page_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "conntest/connection_test_exchange.h"
#include "enrol/get_certificate.h"
#include "enrol/enrolment_fixture.h"
#include "gateway/gateway_settings.h"
#include "http/core_services.h"
#include "recorded_dialog.h"
#include "relay/relay.h"
#include "shell/resource_module.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_message_boxes.h"
#include "tools/relay_fixture.h"
#include "ui/resource_ids.h"
#include "ui/working_logic.h"

namespace gw::ui {

namespace {

using test_support::ScopedEnvironment;

// The relay started in SetUp accepts only this user and password, so sends with both expect
// success and any other pair is refused.
constexpr const char* kUser = "operator";
constexpr const char* kPassword = "s3cret";

// Records what the page asks of the window.
class RecordedHost : public CertificatePageHost {
 public:
  // waitCursors is the count of shown minus restored cursors, so it is back at 0 only when each
  // ShowWaitCursor was matched by a RestoreCursor.
  void ShowWaitCursor() override { ++waitCursors; }
  void RestoreCursor() override { --waitCursors; }
  // Runs the work at once on the calling thread and notes the cursor depth at that moment;
  // cursorDuringWork of 1 shows the page put up the wait cursor before handing over the work.
  void RunBlocking(const std::function<void()>& work) override {
    cursorDuringWork = waitCursors;
    work();
    ++blockingRuns;
  }
  // Keeps the test instead of running it, so the test body can inspect its state, drive it with
  // RunExchange and check it again; the depth noted here shows whether a wait cursor was up when
  // the dialog opened.
  void RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) override {
    cursorAtWorkingDialog = waitCursors;
    ++workingDialogs;
    tests.push_back(std::move(test));
  }
  std::vector<std::shared_ptr<conntest::ConnectionTest>> tests;
  int waitCursors = 0;
  int cursorDuringWork = 0;
  // Starts at -1 so that a check for 0 can only pass if RunWorkingDialog was actually reached.
  int cursorAtWorkingDialog = -1;
  int blockingRuns = 0;
  int workingDialogs = 0;
};

class CertificatePageLogicTest : public ::testing::Test {
 protected:
  // The CA folder must exist before the relay is started on it. Listening on port 0 lets the
  // system pick a free port, which is why the address is read back from relay_ afterwards.
  void SetUp() override {
    machine_.MakeFolder("ca");
    relay::RelayConfig config;
    config.listen = "127.0.0.1:0";
    config.caDir = machine_.Path("ca");
    config.credentials = relay::Credentials{kUser, kPassword};
    config.agentFolder = machine_.Path(enrol::kAgentFolder);
    config.tempFolder = machine_.Path("tmp");
    std::string error;
    relay_ = relay::Relay::Start(config, relayLog_.Log(), error);
    // Stops SetUp here if the relay failed to start, printing the error text it reported.
    ASSERT_TRUE(relay_) << error;
    // The relay's address, known only after it started, is exported for the fixture's lifetime and
    // written into the agent layout as its core server.
    relayAddress_ = std::make_unique<ScopedEnvironment>("GATEWRIGHT_RELAY",
                                                        relay_->Address().c_str());
    enrol::LayOutAgent(machine_, {.coreServer = relay_->Address()});
  }

  // Types both credentials before pressing Send, so the command handler, when one is set, finds
  // them in the page.
  void Send(const char* user, const char* password) {
    page_.Type(IDC_USER, user);
    page_.Type(IDC_PASSWORD, password);
    page_.Click(IDC_SEND);
  }

  test_support::FakeMachine machine_;
  ScopedEnvironment noLocalDir_{"CVFW_LOCAL_DIR", nullptr};
  relay::LogRecorder relayLog_;
  std::unique_ptr<relay::Relay> relay_;
  std::unique_ptr<ScopedEnvironment> relayAddress_;
  // The user and password controls are the only edit fields; the page has no radio buttons.
  RecordedDialog page_{{IDC_USER, IDC_PASSWORD}, {}};
  RecordedHost host_;
  // Value-initialised, so every text field starts empty. It is declared before logic_, which uses
  // it and is built after it.
  gateway::GatewaySettings settings_{};
  // With the option d: SOAP through the relay, as a request with credentials goes.
  CertificatePageLogic logic_{page_, shell::ProgramResourceModule(), host_, settings_,
                              1,     enrol::GetCertificate};
};

// Each row calls Start again on the same logic, so Start rewrites the gateway field every time:
// the host name when it is non-empty, else the address, and an empty field when both are empty.
TEST_F(CertificatePageLogicTest, StartShowsTheGatewayNameElseItsAddress) {
  const struct {
    const char* hostName;
    const char* ipAddress;
    const char* shown;
  } rows[] = {{"gate.example", "192.0.2.7", "gate.example"},
              {"", "192.0.2.7", "192.0.2.7"},
              {"", "", ""}};
  for (const auto& row : rows) {
    std::strcpy(settings_.hostName, row.hostName);
    std::strcpy(settings_.ipAddress, row.ipAddress);
    logic_.Start();
    EXPECT_EQ(page_.Text(IDC_GATEWAY), row.shown);
  }
  // Nothing has been retrieved yet, so the note offers Send.
  EXPECT_EQ(page_.Text(IDC_CERTIFICATE_NOTE),
            "Note:  The client certificate is not present.  Select Send to retrieve a "
            "certificate.");
}

// One Send makes exactly one blocking run, with the wait cursor up during it and restored after.
// It shows one box, title and text joined by '|', and rewrites the note to say the certificate is
// present.
TEST_F(CertificatePageLogicTest, SendWithGoodCredentialsGetsTheCertificate) {
  const ScriptedMessageBoxes boxes;
  page_.SetCommandHandler([this](int id, int code) { logic_.OnCommand(id, code); });
  logic_.Start();
  Send(kUser, kPassword);

  EXPECT_EQ(host_.blockingRuns, 1);
  EXPECT_EQ(host_.cursorDuringWork, 1);
  EXPECT_EQ(host_.waitCursors, 0);
  EXPECT_EQ(boxes.Shown(),
            std::vector<std::string>{"Corvane Gatehouse|Successfully retrieved certificate."});
  EXPECT_EQ(page_.Text(IDC_CERTIFICATE_NOTE),
            "Note:  The client certificate is already present.");
}

// Send hands the request the option d it was given and the settings' proxy as they stand
// when it is pressed (the gateway page may have changed them since the start).
TEST_F(CertificatePageLogicTest, SendHandsTheRequestTheDebugFlagAndTheProxyOfThatMoment) {
  const ScriptedMessageBoxes boxes;
  for (const int debugFlag : {0, 1}) {
    std::vector<std::string> requests;
    CertificatePageLogic logic(
        page_, shell::ProgramResourceModule(), host_, settings_, debugFlag,
        [&](const enrol::CertificateRequestContext& context, const char* user,
            const char* password) {
          requests.push_back(std::to_string(context.debugFlag) + "|" + context.proxy + "|" + user +
                             "|" + password);
          return enrol::kCertificateReceived;
        });
    page_.SetCommandHandler([&logic](int id, int code) { logic.OnCommand(id, code); });
    std::strcpy(settings_.proxy, "");
    logic.Start();
    Send(kUser, kPassword);
    std::strcpy(settings_.proxy, "proxy.example:3128");
    Send(kUser, "");

    const std::string flag = std::to_string(debugFlag);
    EXPECT_EQ(requests, (std::vector<std::string>{flag + "||" + kUser + "|" + kPassword,
                                                  flag + "|proxy.example:3128|" + kUser + "|"}));
  }
}

// Start is never called here; Send alone still reaches the relay, which refuses the pair.
TEST_F(CertificatePageLogicTest, SendWithAWrongPasswordSaysSo) {
  const ScriptedMessageBoxes boxes;
  page_.SetCommandHandler([this](int id, int code) { logic_.OnCommand(id, code); });
  Send(kUser, "wrong");
  EXPECT_EQ(boxes.Shown(),
            std::vector<std::string>{"Corvane Gatehouse|User name or password was invalid."});
}

// Destroying the relay before sending leaves nothing to answer the request, and the page reports
// the failure message.
TEST_F(CertificatePageLogicTest, SendAgainstADeadRelayFails) {
  const ScriptedMessageBoxes boxes;
  page_.SetCommandHandler([this](int id, int code) { logic_.OnCommand(id, code); });
  relay_.reset();
  Send(kUser, kPassword);
  EXPECT_EQ(boxes.Shown(),
            std::vector<std::string>{"Corvane Gatehouse|Failed to retrieve certificate."});
}

// Only kCertificateReceived and RESULT_BAD_CREDENTIALS get messages of their own; every other
// value tried here, 1 included, falls to the failure message.
TEST_F(CertificatePageLogicTest, ResultMessages) {
  EXPECT_EQ(CertificateResultMessage(enrol::kCertificateReceived), IDS_CERTIFICATE_RECEIVED);
  EXPECT_EQ(CertificateResultMessage(enrol::RESULT_BAD_CREDENTIALS), IDS_CREDENTIALS_REFUSED);
  EXPECT_EQ(CertificateResultMessage(enrol::RESULT_REQUEST_FAILED), IDS_CERTIFICATE_FAILED);
  EXPECT_EQ(CertificateResultMessage(enrol::RESULT_NOT_RECEIVED), IDS_CERTIFICATE_FAILED);
  EXPECT_EQ(CertificateResultMessage(1), IDS_CERTIFICATE_FAILED);
}

// Test hands the Working dialog a test of its own, not yet sent; its exchange then goes
// to the web path the user name chooses, with Basic authorisation of user and password
// when both are given. The stand-in's certificate service refuses requests without them.
TEST_F(CertificatePageLogicTest, TestChoosesItsServiceByTheUserAndSendsBothCredentials) {
  const struct {
    const char* user;
    const char* password;
    const char* path;
    int result;
  } rows[] = {
      {"", "", http::kTestServicePath, 1},
      {"", kPassword, http::kTestServicePath, 1},
      {kUser, kPassword, http::kCertificateServicePath, 1},
      {kUser, "", http::kCertificateServicePath, 0},  // no password: no authorisation
      {kUser, "wrong", http::kCertificateServicePath,
       0},  // the password is sent, not just the user
  };
  page_.SetCommandHandler([this](int id, int code) { logic_.OnCommand(id, code); });
  // Each row waits for one more logged POST to its path than the rows before, so a line left by an
  // earlier row cannot satisfy a later one.
  std::map<std::string, std::size_t> posts;  // requests the relay logged, by path
  for (const auto& row : rows) {
    const std::string context = std::string(row.user) + "/" + row.password;
    page_.Type(IDC_USER, row.user);
    page_.Type(IDC_PASSWORD, row.password);
    page_.Click(IDC_TEST);
    // Each Test click opened one Working dialog and left exactly one test with the host.
    ASSERT_EQ(host_.tests.size(), static_cast<std::size_t>(host_.workingDialogs)) << context;
    // The Working dialog is opened with no wait cursor up, unlike Send's blocking run.
    EXPECT_EQ(host_.cursorAtWorkingDialog, 0);
    conntest::ConnectionTest& test = *host_.tests.back();
    EXPECT_EQ(test.GetResult(), 0) << context;  // the dialog's worker sends it
    EXPECT_EQ(test.GetDiagnostic(), 1);
    RunExchange(test);
    // A non-zero local port after the exchange shows a connection was actually made.
    EXPECT_NE(test.GetLocalPort(), 0u) << context;
    EXPECT_EQ(test.GetResult(), row.result) << context;
    EXPECT_TRUE(relayLog_.WaitForLine(std::string("POST http://") + relay_->Address() + row.path,
                                      ++posts[row.path]))
        << context;
  }
  // Every press had a test of its own.
  EXPECT_NE(host_.tests[0], host_.tests[1]);
}

}  // namespace

}  // namespace gw::ui
