// The whole certificate request against the stand-in relay and core server, in a fake
// machine: the built program run with /r, and the procedure run in-process where its
// pauses between checks are turned into waits for the stand-in's delivery.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/pseudo_terminal.h"
#include "enrol/get_certificate.h"
#include "enrol/upload_request.h"
#include "enrolment_fixture.h"
#include "support/captured_trace.h"
#include "support/scoped_environment.h"
#include "gateway/gateway_settings.h"
#include "platform/socket.h"
#include "relay/relay.h"
#include "shell/options.h"
#include "support/fake_machine.h"
#include "tools/relay_fixture.h"

namespace {

using test_support::ChildProgram;
using enrol_test::AgentLayout;
using enrol_test::kAgentFolder;
using enrol_test::kBrokerFolderOfAgent;
using test_support::ScopedEnvironment;
using enrol_test::StoredCredentialsText;

constexpr const char* kUser = "operator";
constexpr const char* kPassword = "s3cret";
// Bounds every wait for a program; reached only when something is broken. A run by upload
// may pause once for 10 seconds before it sees the delivered certificate.
constexpr int kProgramGuardMs = 60000;

const std::string kCsr = std::string(kBrokerFolderOfAgent) + "broker.csr";
const std::string kKey = std::string(kBrokerFolderOfAgent) + "broker.key";
const std::string kCrt = std::string(kBrokerFolderOfAgent) + "broker.crt";
const std::string kLng = std::string(kBrokerFolderOfAgent) + "Gatewright.lng";

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class EnrolEndToEndTest : public ::testing::Test {
 protected:
  test_support::FakeMachine machine_;
  ScopedEnvironment noLocalDir_{"CVFW_LOCAL_DIR", nullptr};
  LogRecorder relayLog_;
  std::unique_ptr<Relay> relay_;

  void SetUp() override { StartRelay(IssueKind::Valid); }

  void StartRelay(IssueKind issueKind, int deliveryDelayMs = 0) {
    relay_.reset();
    machine_.MakeFolder("ca");
    RelayConfig config;
    config.issueKind = issueKind;
    config.deliveryDelayMs = deliveryDelayMs;
    config.listen = "127.0.0.1:0";
    config.caDir = machine_.Path("ca");
    config.credentials = Credentials{kUser, kPassword};
    config.agentFolder = machine_.Path(kAgentFolder);
    std::string error;
    relay_ = Relay::Start(config, relayLog_.Log(), error);
    ASSERT_TRUE(relay_) << error;
  }

  AgentLayout Layout() const { return {.coreServer = relay_->Address()}; }

  // Runs the built program in the machine with the stand-in as relay; its exit status.
  int RunProgram(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{GATEWRIGHT_PROGRAM};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ChildProgram program;
    if (!program.Start(arguments,
                       {"GATEWRIGHT_SYSROOT=" + machine_.Root(),
                        "GATEWRIGHT_RELAY=" + relay_->Address(), "QT_QPA_PLATFORM=offscreen"})) {
      ADD_FAILURE() << "cannot start " << GATEWRIGHT_PROGRAM;
      return -1;
    }
    program.CloseInput();
    return program.Wait(kProgramGuardMs);
  }

  std::string ProgramTrace() const {
    return machine_.ReadFile(std::string(enrol_test::kLogFolder) + "/gatewright.log");
  }

  void ExpectIssuedCertificate() const {
    const std::string certificate = machine_.ReadFile(kCrt);
    EXPECT_EQ(certificate.rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << certificate;
    EXPECT_TRUE(machine_.Exists(kCsr));
    EXPECT_TRUE(machine_.Exists(kKey));
  }
};

// ---- the program ----

TEST_F(EnrolEndToEndTest, ProgramGetsCertificateBySoapWithDebugOption) {
  enrol_test::LayOutAgent(machine_, Layout());
  machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":" + kPassword));

  EXPECT_EQ(RunProgram({"/d", "/r"}), 0);

  ExpectIssuedCertificate();
  EXPECT_FALSE(machine_.Exists(kLng));
  EXPECT_TRUE(HasLineContaining(relayLog_.Lines(),
                                "POST http://" + relay_->Address() + kCertificateServicePath));
  EXPECT_FALSE(HasLineContaining(relayLog_.Lines(), "postcgi.exe"));
  EXPECT_NE(ProgramTrace().find("GetCertificate() Found cert file"), std::string::npos);
  EXPECT_NE(ProgramTrace().find("GetCertificate() Certificate SHA-256 "), std::string::npos);
  EXPECT_NE(ProgramTrace().find(", issuer O=Gatewright Test, CN=Gatewright Stand-in Test CA, expires "),
            std::string::npos)
      << ProgramTrace();
}

// The agent decides what to do with a certificate that does not fit: the program reports
// it and still succeeds.
TEST_F(EnrolEndToEndTest, ProgramReportsAnExpiredCertificateAndStillExits0) {
  StartRelay(IssueKind::Expired);
  enrol_test::LayOutAgent(machine_, Layout());
  machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":" + kPassword));

  EXPECT_EQ(RunProgram({"/d", "/r"}), 0);

  ExpectIssuedCertificate();
  const std::string trace = ProgramTrace();
  const std::size_t found = trace.find("GetCertificate() Found cert file");
  ASSERT_NE(found, std::string::npos) << trace;
  const std::size_t check = trace.find("GetCertificate() Certificate SHA-256 ", found);
  ASSERT_NE(check, std::string::npos) << trace;
  EXPECT_NE(trace.find(" does not match: expired on ", check), std::string::npos) << trace;
}

// At a terminal the wait shows on one line of its own, ended when the certificate came.
// The delivery comes after the first check, so the program pauses once (10 seconds).
TEST_F(EnrolEndToEndTest, ProgramAtATerminalShowsItsWaitOnOneLine) {
  StartRelay(IssueKind::Valid, 1000);
  enrol_test::LayOutAgent(machine_, Layout());
  test_support::PseudoTerminalProgram program;
  ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM, "/r"},
                            {"GATEWRIGHT_SYSROOT=" + machine_.Root(),
                             "GATEWRIGHT_RELAY=" + relay_->Address(), "TERM=xterm"}));
  EXPECT_EQ(program.Wait(kProgramGuardMs), 0);

  EXPECT_EQ(program.Shown(),
            "\rwaiting for the certificate: check 1 of 30, 290 s left\x1b[K\r\n");
  ExpectIssuedCertificate();
  EXPECT_EQ(ProgramTrace().find("waiting"), std::string::npos);
}

TEST_F(EnrolEndToEndTest, ProgramGetsCertificateByUploadAndDelivery) {
  enrol_test::LayOutAgent(machine_, Layout());

  EXPECT_EQ(RunProgram({"/r"}), 0);

  ExpectIssuedCertificate();
  EXPECT_TRUE(HasLineContaining(
      relayLog_.Lines(), "POST http://" + relay_->Address() + kUploadHandlerPath + " HTTP/1.1"));
  EXPECT_TRUE(HasLineContaining(relayLog_.Lines(), "delivered "));
  EXPECT_FALSE(HasLineContaining(relayLog_.Lines(), kCertificateServicePath));
}

TEST_F(EnrolEndToEndTest, ProgramWithWrongStoredCredentialsExits5AndCleansUp) {
  enrol_test::LayOutAgent(machine_, Layout());
  machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":wrong"));

  EXPECT_EQ(RunProgram({"/d", "/r"}), 5);

  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_FALSE(machine_.Exists(kKey));
  EXPECT_FALSE(machine_.Exists(kCrt));
  EXPECT_TRUE(machine_.Exists(kLng));
  EXPECT_NE(ProgramTrace().find("GetCertificate() Neither post method succeeded"),
            std::string::npos);
}

TEST_F(EnrolEndToEndTest, ProgramWithoutInventoryIdExits8) {
  AgentLayout layout = Layout();
  layout.inventoryId = false;
  enrol_test::LayOutAgent(machine_, layout);

  EXPECT_EQ(RunProgram({"/r"}), 8);

  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_TRUE(relayLog_.Lines().empty());
}

TEST_F(EnrolEndToEndTest, ProgramWithoutCoreServerExits45) {
  enrol_test::LayOutAgent(machine_, {});

  EXPECT_EQ(RunProgram({"/r"}), 45);

  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_FALSE(machine_.Exists(kKey));
  const std::string trace = ProgramTrace();
  EXPECT_NE(trace.find("PostCertificate() StartSession returned 2"), std::string::npos);
  EXPECT_NE(trace.find("GetCertificate() Neither post method succeeded"), std::string::npos);
}

// ---- the procedure in-process ----

// Waits for the stand-in's delivery wherever the procedure would pause.
class EnrolInProcessTest : public EnrolEndToEndTest {
 protected:
  int pauses_ = 0;

  void SetUp() override {
    EnrolEndToEndTest::SetUp();
    SetCertificatePause([this](unsigned milliseconds) {
      EXPECT_EQ(milliseconds, 10000u);
      ++pauses_;
      relayLog_.WaitForLine("delivered ");
    });
  }
  void TearDown() override {
    SetCertificatePause(nullptr);
    g_gatewaySettings.proxy[0] = '\0';
  }

  std::uint32_t Run() {
    ScopedEnvironment relay("GATEWRIGHT_RELAY", relay_->Address().c_str());
    return GetCertificate(nullptr, nullptr);
  }
};

TEST_F(EnrolInProcessTest, UploadEndsAtTheCheckAfterDelivery) {
  enrol_test::LayOutAgent(machine_, Layout());

  EXPECT_EQ(Run(), kCertificateReceived);

  ExpectIssuedCertificate();
  EXPECT_LE(pauses_, 1);
}

// A real HTTP proxy on loopback, run in the foreground from a generated configuration,
// forwarding everything to an upstream proxy (the stand-in relay), which therefore sees
// the absolute URL.
class LocalProxy {
 public:
  LocalProxy(const test_support::FakeMachine& machine, const std::string& upstream) {
    unsigned short port = 0;
    platform::CloseSocketHandle(platform::ListenOnLoopback(port));
    address_ = "127.0.0.1:" + std::to_string(port);
    machine.WriteFile("proxy/tinyproxy.conf", "Port " + std::to_string(port) +
                                                  "\nListen 127.0.0.1\nTimeout 30\n"
                                                  "LogLevel Info\nMaxClients 4\n"
                                                  "Upstream http " +
                                                  upstream + "\n");
    ready_ =
        process_.Start({TINYPROXY_PROGRAM, "-d", "-c", machine.Path("proxy/tinyproxy.conf")}, {}) &&
        process_.WaitForLines(ChildProgram::Output, 1, kGuardMs, [](const std::string& line) {
          return line.find("Accepting connections") != std::string::npos;
        });
  }
  ~LocalProxy() {
    process_.Terminate();
    process_.Wait(kGuardMs);
  }
  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }

 private:
  ChildProgram process_;
  std::string address_;
  bool ready_ = false;
};

TEST_F(EnrolInProcessTest, UploadThroughHttpProxyReachesTheStandInWithTheAbsoluteUrl) {
  LocalProxy proxy(machine_, relay_->Address());
  ASSERT_TRUE(proxy.Ready());
  // Only the proxy can reach this name: a direct connection would not resolve it.
  enrol_test::LayOutAgent(machine_, {.coreServer = "core.example.test"});
  std::snprintf(g_gatewaySettings.proxy, sizeof g_gatewaySettings.proxy, "%s",
                proxy.Address().c_str());

  EXPECT_EQ(Run(), kCertificateReceived);

  ExpectIssuedCertificate();
  // The proxy writes the default port into the URL it passes on; scheme, host and path
  // are ours.
  const std::vector<std::string> lines = relayLog_.Lines();
  EXPECT_TRUE(HasLineContaining(lines, "POST http://core.example.test"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(HasLineContaining(lines, kUploadHandlerPath)) << ::testing::PrintToString(lines);
  EXPECT_FALSE(HasLineContaining(relayLog_.Lines(), kCertificateServicePath));
}

}  // namespace
