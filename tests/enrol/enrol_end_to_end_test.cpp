// The whole certificate request against the stand-in relay and core server, in a fake
// machine: the built program run with /r, and the procedure run in-process where its
// pauses between checks are turned into waits for the stand-in's delivery.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/pseudo_terminal.h"
#include "enrol/get_certificate.h"
#include "enrol/upload_request.h"
#include "http/core_services.h"
#include "enrolment_fixture.h"
#include "support/captured_trace.h"
#include "support/scoped_environment.h"
#include "support/system_call_faults.h"
#include "platform/socket.h"
#include "relay/relay.h"
#include "support/fake_machine.h"
#include "tools/relay_fixture.h"

namespace gw::enrol {

namespace {

using test_support::ChildProgram;
using test_support::ScopedEnvironment;

// Bounds every wait for a program; reached only when something is broken. A run by upload
// may pause once for 10 seconds before it sees the delivered certificate.
constexpr int kProgramGuardMs = 60000;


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
  relay::LogRecorder relayLog_;
  std::unique_ptr<relay::Relay> relay_;

  void SetUp() override {
    machine_.MakeFolder("ca");
    StartRelay({});
  }

  // (Re)starts the stand-in, answering every request as `misbehaviour` prescribes, issuing
  // certificates of `issueKind` and delivering them after `deliveryDelayMs`.
  void StartRelay(relay::Misbehaviour misbehaviour,
                  relay::IssueKind issueKind = relay::IssueKind::Valid, int deliveryDelayMs = 0) {
    relay_.reset();
    relay::RelayConfig config;
    config.issueKind = issueKind;
    config.deliveryDelayMs = deliveryDelayMs;
    config.listen = "127.0.0.1:0";
    config.caDir = machine_.Path("ca");
    config.credentials = relay::Credentials{kUser, kPassword};
    config.agentFolder = machine_.Path(kAgentFolder);
    config.misbehaviour = misbehaviour;
    std::string error;
    relay_ = relay::Relay::Start(config, relayLog_.Log(), error);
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
    return machine_.ReadFile(std::string(kLogFolder) + "/gatewright.log");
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
  LayOutAgent(machine_, Layout());
  machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":" + kPassword));

  EXPECT_EQ(RunProgram({"/d", "/r"}), 0);

  ExpectIssuedCertificate();
  EXPECT_FALSE(machine_.Exists(kLng));
  EXPECT_TRUE(HasLineContaining(
      relayLog_.Lines(), "POST http://" + relay_->Address() + http::kCertificateServicePath));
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
  StartRelay({}, relay::IssueKind::Expired);
  LayOutAgent(machine_, Layout());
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
  StartRelay({}, relay::IssueKind::Valid, 1000);
  LayOutAgent(machine_, Layout());
  test_support::PseudoTerminalProgram program;
  ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM, "/r"},
                            {"GATEWRIGHT_SYSROOT=" + machine_.Root(),
                             "GATEWRIGHT_RELAY=" + relay_->Address(), "TERM=xterm"}));
  EXPECT_EQ(program.Wait(kProgramGuardMs), 0);

  // The wait's line, ended when the certificate came, then the result line.
  const std::string shown = program.Shown();
  EXPECT_TRUE(shown.starts_with(
      "\rwaiting for the certificate: check 1 of 30, 290 s left\x1b[K\r\ngatewright: certificate "))
      << shown;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
  ExpectIssuedCertificate();
  EXPECT_EQ(ProgramTrace().find("waiting"), std::string::npos);
}

TEST_F(EnrolEndToEndTest, ProgramGetsCertificateByUploadAndDelivery) {
  LayOutAgent(machine_, Layout());

  EXPECT_EQ(RunProgram({"/r"}), 0);

  ExpectIssuedCertificate();
  EXPECT_TRUE(HasLineContaining(relayLog_.Lines(), "POST http://" + relay_->Address() +
                                                       http::kUploadHandlerPath + " HTTP/1.1"));
  EXPECT_TRUE(HasLineContaining(relayLog_.Lines(), "delivered "));
  EXPECT_FALSE(HasLineContaining(relayLog_.Lines(), http::kCertificateServicePath));
}

// Under a mask that takes nothing away, no file or folder the program makes may be written
// by group or others: anyone could otherwise replace the certificate the agent will use.
TEST_F(EnrolEndToEndTest, ProgramUnderPermissiveUmaskMakesNothingOthersMayWrite) {
  LayOutAgent(machine_, Layout());
  std::filesystem::remove(machine_.Path(kBrokerFolderOfAgent));  // the program makes it
  const mode_t oldMask = ::umask(0);
  const int result = RunProgram({"/r"});
  ::umask(oldMask);
  ASSERT_EQ(result, 0);

  struct Made {
    std::string path;
    mode_t mode;
  };
  const std::string log = std::string(kLogFolder) + "/gatewright";
  for (const Made& made : std::vector<Made>{{kBrokerFolderOfAgent, 0755},
                                            {kCrt, 0644},
                                            {kCsr, 0644},
                                            {kKey, 0600},
                                            {log + ".log", 0644},
                                            {log + ".lock", 0600}}) {
    SCOPED_TRACE(made.path);
    struct stat info {};
    ASSERT_EQ(::stat(machine_.Path(made.path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, made.mode);
  }
}

// Input files that are not regular files (a FIFO that no writer ever opens, a link to an
// endless device) count as missing: the program neither hangs nor spins, and the request
// goes through as it does without them.
TEST_F(EnrolEndToEndTest, InputFilesThatAreNotRegularFilesCountAsMissing) {
  struct Case {
    const char* name;
    std::string path;  // below the root
    bool fifo;         // else a link to /dev/zero
    std::vector<std::string> options;  // by SOAP with the stored credentials, or by upload
  };
  const Case cases[] = {
      {"DeviceFileEndless", "DIVAVOZ.CFG", false, {"/d", "/r"}},
      {"DeviceFileFifo", "DIVAVOZ.CFG", true, {"/d", "/r"}},
      {"SettingsFileFifo", std::string(kBrokerFolderOfAgent) + "broker.conf.xml", true,
       {"/d", "/r"}},
      {"StoredCredentialsFifo", kLng, true, {"/r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOutAgent(machine_, Layout());
    machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":" + kPassword));
    const std::string path = machine_.Path(c.path);
    std::filesystem::remove(path);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    EXPECT_EQ(RunProgram(c.options), 0);
    std::filesystem::remove(path);
    std::filesystem::remove(machine_.Path(kCrt));
  }
  // The registry itself: an empty registry gives no device id, so no request is made.
  std::filesystem::remove(machine_.Path("etc/corvane/registry.reg"));
  ASSERT_EQ(::mkfifo(machine_.Path("etc/corvane/registry.reg").c_str(), 0600), 0);
  EXPECT_EQ(RunProgram({"/r"}), 8);
}

TEST_F(EnrolEndToEndTest, ProgramWithWrongStoredCredentialsExits5AndCleansUp) {
  LayOutAgent(machine_, Layout());
  machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":wrong"));

  EXPECT_EQ(RunProgram({"/d", "/r"}), 5);

  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_FALSE(machine_.Exists(kKey));
  EXPECT_FALSE(machine_.Exists(kCrt));
  EXPECT_TRUE(machine_.Exists(kLng));
  EXPECT_NE(ProgramTrace().find("GetCertificate() Neither post method succeeded"),
            std::string::npos);
}

// A peer that never ends an answer (interim answers one after the other, header lines
// without end) is given up at a limit, on the upload and on the SOAP path alike: each
// leaves one line naming the limit, and the request ends as for any malformed answer.
TEST_F(EnrolEndToEndTest, EndlessAnswersAreCutOffAtTheirLimit) {
  struct Case {
    const char* misbehaviour;
    const char* limitLine;
  };
  for (const Case& c :
       {Case{"endless-interim", "ReadExchangeAnswer() More than 100 interim answers"},
        Case{"endless-head", "CHTTPSession::ReadHeaders() Answer head longer than 65536 bytes"}}) {
    SCOPED_TRACE(c.misbehaviour);
    StartRelay(*relay::ParseMisbehaviour(c.misbehaviour));
    LayOutAgent(machine_, Layout());
    machine_.WriteFile(kLng, StoredCredentialsText(std::string(kUser) + ":" + kPassword));
    std::filesystem::remove(machine_.Path(std::string(kLogFolder) + "/gatewright.log"));

    EXPECT_EQ(RunProgram({"/r"}), 45);  // certificate not received

    const std::string trace = ProgramTrace();
    std::size_t limitLines = 0;
    for (std::size_t at = trace.find(c.limitLine); at != std::string::npos;
         at = trace.find(c.limitLine, at + 1)) {
      ++limitLines;
    }
    EXPECT_EQ(limitLines, 2u) << trace;  // the upload, then the SOAP request
    EXPECT_NE(trace.find("GetCertificate() Neither post method succeeded"), std::string::npos);
  }
}

TEST_F(EnrolEndToEndTest, ProgramWithoutInventoryIdExits8) {
  AgentLayout layout = Layout();
  layout.inventoryId = false;
  LayOutAgent(machine_, layout);

  EXPECT_EQ(RunProgram({"/r"}), 8);

  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_TRUE(relayLog_.Lines().empty());
}

TEST_F(EnrolEndToEndTest, ProgramWithoutCoreServerExits45) {
  LayOutAgent(machine_, {});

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
  CertificateRequestContext context_;

  void SetUp() override {
    EnrolEndToEndTest::SetUp();
    context_.pause = [this](unsigned milliseconds) {
      EXPECT_EQ(milliseconds, 10000u);
      ++pauses_;
      relayLog_.WaitForLine("delivered ");
    };
  }

  std::uint32_t Run() {
    ScopedEnvironment relay("GATEWRIGHT_RELAY", relay_->Address().c_str());
    return GetCertificate(context_, nullptr, nullptr);
  }
};

// A disk that is full when the key and request files are written: the request is not
// made, nothing is sent, and no half-written file stays.
TEST_F(EnrolInProcessTest, FailingRequestFileWriteMeansRequestNotMade) {
  LayOutAgent(machine_, Layout());
  std::uint32_t result = 0;
  {
    test_support::SystemCallFaults full(
        test_support::FaultyCall::FileWrite,
        {.nth = 1, .error = ENOSPC, .halfFirst = true, .fromThenOn = true});
    result = Run();
    EXPECT_GE(full.Calls(), 1);
  }
  EXPECT_EQ(result, RESULT_REQUEST_FAILED);
  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_FALSE(machine_.Exists(kKey));
  EXPECT_TRUE(relayLog_.Lines().empty());
}

TEST_F(EnrolInProcessTest, UploadEndsAtTheCheckAfterDelivery) {
  LayOutAgent(machine_, Layout());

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
        process_.WaitForLines(ChildProgram::Output, 1, relay::kGuardMs,
                              [](const std::string& line) {
                                return line.find("Accepting connections") != std::string::npos;
                              });
  }
  ~LocalProxy() {
    process_.Terminate();
    process_.Wait(relay::kGuardMs);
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
  LayOutAgent(machine_, {.coreServer = "core.example.test"});
  context_.proxy = proxy.Address();

  EXPECT_EQ(Run(), kCertificateReceived);

  ExpectIssuedCertificate();
  // The proxy writes the default port into the URL it passes on; scheme, host and path
  // are ours.
  const std::vector<std::string> lines = relayLog_.Lines();
  EXPECT_TRUE(HasLineContaining(lines, "POST http://core.example.test"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(HasLineContaining(lines, http::kUploadHandlerPath))
      << ::testing::PrintToString(lines);
  EXPECT_FALSE(HasLineContaining(relayLog_.Lines(), http::kCertificateServicePath));
}

}  // namespace

}  // namespace gw::enrol
