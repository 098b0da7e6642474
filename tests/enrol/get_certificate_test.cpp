// Tests of GetCertificate: the order of submissions, the wait for the certificate and the
// result codes.
#include "enrol/get_certificate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "enrolment_fixture.h"
#include "support/captured_trace.h"
#include "support/scoped_environment.h"
#include "support/fake_machine.h"
#include "support/scripted_server.h"
#include "support/system_call_faults.h"

namespace gw::enrol {

namespace {

using test_support::CapturedTrace;
using test_support::ConnectionScript;
using test_support::ScopedEnvironment;
using test_support::ScriptedServer;


constexpr const char* kIssued = "-----BEGIN CERTIFICATE-----\nISSUED\n-----END CERTIFICATE-----\n";

std::string CertificateAnswer() {
  const std::string body = std::string("<RequestBrokerCertificateResult>") + kIssued +
                           "</RequestBrokerCertificateResult>";
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const ConnectionScript kUploadTaken{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}};
const ConnectionScript kUploadRefused{
    .answer = {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}};
const ConnectionScript kSoapCertificate{.answer = {CertificateAnswer()}};
const ConnectionScript kSoapRefused{
    .answer = {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"}};
const ConnectionScript kSoapWithoutResult{
    .answer = {"HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n<Other>X</Other>"}};
const ConnectionScript kRelayBadGateway{
    .answer = {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"}};

// One run of the procedure in a fake machine whose relay and core server are one scripted
// server, with the pauses between checks recorded instead of slept.
class GetCertificateTest : public ::testing::Test {
 protected:
  test_support::FakeMachine machine_;
  CapturedTrace trace_{machine_.Path("trace.log")};
  ScopedEnvironment noLocalDir_{"CVFW_LOCAL_DIR", nullptr};
  std::vector<unsigned> pauses_;
  int deliverAtPause_ = 0;  // the pause during which the certificate arrives; 0: never
  CertificateRequestContext context_;

  void SetUp() override {
    // The scripted core answers with a stand-in certificate.
    context_.inspection = ArrivedCertificatesAsIssued();
    context_.pause = [this](unsigned milliseconds) {
      pauses_.push_back(milliseconds);
      if (static_cast<int>(pauses_.size()) == deliverAtPause_) machine_.WriteFile(kCrt, kIssued);
    };
  }

  std::uint32_t Run(ScriptedServer& server, const AgentLayout& layout, const char* user,
                    const char* password) {
    LayOutAgent(machine_, layout);
    ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
    return GetCertificate(context_, user, password);
  }

  // Files of an earlier request, and stored credentials.
  void WriteEarlierFiles(std::string_view key, std::string_view certificate) {
    machine_.WriteFile(kCsr, "OLD REQUEST");
    machine_.WriteFile(kKey, key);
    machine_.WriteFile(kCrt, certificate);
    machine_.WriteFile(kLng, StoredCredentialsText("admin:pw"));
  }

  // A request with stored credentials, as /r makes it, leaving or restoring earlier files.
  CertificateOutcome Retrieve(ScriptedServer& server, const AgentLayout& layout,
                              EarlierFiles earlierFiles) {
    LayOutAgent(machine_, layout);
    ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
    context_.earlierFiles = earlierFiles;
    return RetrieveCertificate(context_, nullptr, nullptr);
  }
};

struct ProcedureCase {
  const char* name;
  bool debugFlag;
  bool coreServer;
  bool inventoryId;
  std::vector<ConnectionScript> scripts;
  int deliverAtPause;
  std::uint32_t result;
  std::size_t pauses;
  // Which files are there afterwards.
  bool csr, key, crt, lng;
  const char* traceLine;  // a line the trace log must hold, or "" for none in particular
};

class GetCertificateProcedureTest : public GetCertificateTest,
                                    public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(GetCertificateProcedureTest, ResultPausesAndFilesLeftBehind) {
  const ProcedureCase& c = GetParam();
  context_.debugFlag = c.debugFlag ? 1 : 0;
  deliverAtPause_ = c.deliverAtPause;
  WriteEarlierFiles("OLD KEY", "OLD CERTIFICATE");
  ScriptedServer server(c.scripts);
  ASSERT_TRUE(server.Listening());
  AgentLayout layout;
  if (c.coreServer) layout.coreServer = server.Address();
  layout.inventoryId = c.inventoryId;

  EXPECT_EQ(Run(server, layout, nullptr, nullptr), c.result);

  EXPECT_EQ(pauses_, std::vector<unsigned>(c.pauses, 10000u));
  EXPECT_EQ(machine_.Exists(kCsr), c.csr);
  EXPECT_EQ(machine_.Exists(kKey), c.key);
  EXPECT_EQ(machine_.Exists(kCrt), c.crt);
  EXPECT_EQ(machine_.Exists(kLng), c.lng);
  if (c.traceLine[0] != '\0') {
    EXPECT_TRUE(trace_.HasLine(c.traceLine)) << trace_.Text();
  }
  for (std::size_t i = 0; i < c.scripts.size(); ++i) {
    EXPECT_FALSE(server.Received(i).empty()) << "connection " << i;
  }
  EXPECT_EQ(server.Accepted(), c.scripts.size());
}

// clang-format off
// Columns: name; debug flag, core server, inventory id; connections; pause that delivers;
// result, pauses; csr, key, crt, lng afterwards; trace line.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GetCertificateProcedureTest,
    ::testing::Values(
        ProcedureCase{"SoapWithDebugFlag", true, true, true, {kSoapCertificate}, 0,
                      kCertificateReceived, 0, true, true, true, false,
                      "GetCertificate() Found cert file"},
        ProcedureCase{"UploadThenDeliveryAtThirdPause", false, true, true, {kUploadTaken}, 3,
                      kCertificateReceived, 3, true, true, true, false,
                      "GetCertificate() Found cert file"},
        ProcedureCase{"UploadWithoutDelivery", false, true, true, {kUploadTaken}, 0,
                      RESULT_NOT_RECEIVED, 30, false, false, false, true,
                      "GetCertificate() File did not appear after 300 seconds"},
        ProcedureCase{"UploadRefusedThenSoapCertificate", false, true, true,
                      {kUploadRefused, kSoapCertificate}, 0,
                      kCertificateReceived, 0, true, true, true, false,
                      "GetCertificate() Found cert file"},
        ProcedureCase{"UploadRefusedThenSoapRefused", false, true, true,
                      {kUploadRefused, kSoapRefused}, 0,
                      RESULT_BAD_CREDENTIALS, 0, false, false, false, true,
                      "GetCertificate() Neither post method succeeded"},
        ProcedureCase{"SoapAnswerWithoutResult", true, true, true, {kSoapWithoutResult}, 0,
                      RESULT_NOT_RECEIVED, 0, false, false, false, true,
                      "ReadSoapResponseToFile() Could not find Cert result"},
        // The earlier files stay as they were: nothing was made, nothing is cleaned up.
        ProcedureCase{"NoInventoryId", false, true, false, {}, 0,
                      RESULT_REQUEST_FAILED, 0, true, true, true, true, ""},
        ProcedureCase{"NoCoreServer", false, false, true, {kRelayBadGateway}, 0,
                      RESULT_NOT_RECEIVED, 0, false, false, false, true,
                      "PostCertificate() StartSession returned 2"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(GetCertificateTest, RequestNotMadeTouchesNoFile) {
  machine_.WriteFile(kCsr, "OLD REQUEST");
  machine_.WriteFile(kKey, "OLD KEY");
  ScriptedServer server({});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Run(server, {.coreServer = server.Address(), .inventoryId = false}, nullptr, nullptr),
            RESULT_REQUEST_FAILED);

  EXPECT_EQ(machine_.ReadFile(kCsr), "OLD REQUEST");
  EXPECT_EQ(machine_.ReadFile(kKey), "OLD KEY");
  EXPECT_EQ(server.Accepted(), 0u);
  // The reason, with where the id was looked for.
  const std::vector<std::string> lines = trace_.Lines();
  ASSERT_EQ(lines.size(), 1u) << trace_.Text();
  EXPECT_TRUE(lines[0].starts_with("GetCertificate() Request not made: no device id: " +
                                   machine_.Path("DIVAVOZ.CFG") +
                                   ", CVFW_LOCAL_DIR unset, registry value UniqueID under "))
      << lines[0];
}

TEST_F(GetCertificateTest, UploadWithoutDeliveryTracesEachStepOnce) {
  ScriptedServer server({kUploadTaken});
  ASSERT_TRUE(server.Listening());
  const std::string core = server.Address();

  EXPECT_EQ(Run(server, {.coreServer = core}, nullptr, nullptr), RESULT_NOT_RECEIVED);

  const std::vector<std::string> expected{
      "PostCertificate() posting cert to host " + core + ", proxy ",
      "PostCertificate() StartSession returned 0",
      "PostCertificate() request returned 0",
      "PostCertificate() Write returned 0",
      "PostCertificate() Response returned 0, status of 200",
      "GetCertificate() File did not appear after 300 seconds",
      "GetCertificate() Failed with 0x8010002D: no certificate arrived within 300 s"};
  EXPECT_EQ(trace_.Lines(), expected);
}

// A certificate that cannot be read (or belongs to another key) is no success: the
// procedure fails with its reason and cleans up as for any failure.
TEST_F(GetCertificateTest, AnUnreadableCertificateIsNoSuccess) {
  context_.inspection = nullptr;  // the real check of the stand-in "ISSUED"
  context_.debugFlag = 1;
  machine_.WriteFile(kLng, StoredCredentialsText("admin:pw"));
  ScriptedServer server({kSoapCertificate});
  ASSERT_TRUE(server.Listening());

  const CertificateOutcome outcome =
      Retrieve(server, {.coreServer = server.Address()}, EarlierFiles::LeftAside);

  EXPECT_EQ(outcome.result, RESULT_NOT_RECEIVED);
  EXPECT_EQ(outcome.reason,
            "the certificate that arrived is unusable: Certificate does not match: certificate "
            "file unreadable");
  ASSERT_TRUE(outcome.check.has_value());
  EXPECT_EQ(outcome.check->verdict, CertificateVerdict::CertificateUnreadable);
  EXPECT_EQ(outcome.certificatePath, machine_.Path(kCrt));
  EXPECT_FALSE(machine_.Exists(kCsr));
  EXPECT_FALSE(machine_.Exists(kKey));
  EXPECT_TRUE(machine_.Exists(kLng));  // kept for the next try
  EXPECT_EQ(trace_.Lines().back(), "GetCertificate() Failed with 0x8010002D: " + outcome.reason);
}

TEST_F(GetCertificateTest, SoapCertificateIsTheAnswerAndTheNewRequestIsKept) {
  context_.debugFlag = 1;
  ScriptedServer server({kSoapCertificate});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Run(server, {.coreServer = server.Address()}, "user", "pass"), kCertificateReceived);

  EXPECT_EQ(machine_.ReadFile(kCrt), kIssued);
  // The check of what arrived follows the line that found it.
  const std::vector<std::string> lines = trace_.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "GetCertificate() Found cert file");
  EXPECT_EQ(lines.back(),
            "GetCertificate() Certificate SHA-256 AB:CD, subject O=device, issuer O=core, expires "
            "2027-12-13 11:00:00 UTC");
  const std::string request = machine_.ReadFile(kCsr);
  EXPECT_EQ(request.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  // The request file travels inside the envelope as it is on disk.
  EXPECT_NE(server.Received(0).find("<request>" + request + "</request>"), std::string::npos);
}

// When neither submission succeeds the reason names where each went: the upload to the
// core server, the SOAP request through the relay (GATEWRIGHT_RELAY here).
TEST_F(GetCertificateTest, SubmissionFailureNamesTheCoreAndTheRelay) {
  ScriptedServer relay({kRelayBadGateway, kRelayBadGateway, kRelayBadGateway});
  ASSERT_TRUE(relay.Listening());
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with /d" : "upload first");
    context_.debugFlag = debug ? 1 : 0;
    // The upload goes to the relay's address too, where the scripted server answers 502.
    const CertificateOutcome outcome =
        Retrieve(relay, {.coreServer = relay.Address()}, EarlierFiles::LeftAside);
    EXPECT_EQ(outcome.result, RESULT_NOT_RECEIVED);
    const std::string soap = "the SOAP request through the relay " + relay.Address();
    EXPECT_EQ(outcome.reason, debug ? soap + " to " + relay.Address() + " did not succeed"
                                    : "neither the upload to " + relay.Address() + " nor " +
                                          soap + " succeeded");
  }
}

// A renewal that fails puts the request, key and certificate that were in place back under
// their names, byte for byte, and says so; what earlier runs moved aside stays put.
struct RenewalFailureCase {
  const char* name;
  bool debugFlag;
  bool inventoryId;
  std::vector<ConnectionScript> scripts;
  bool realCheck;  // the arrived stand-in "ISSUED" checked for real: unreadable
  std::uint32_t result;
  const char* reasonStart;
};

class GetCertificateRenewalTest : public GetCertificateTest,
                                  public ::testing::WithParamInterface<RenewalFailureCase> {};

const std::string kOlderCrt = kCrt + ".1";
const std::string kOlderKey = kKey + ".1";

TEST_P(GetCertificateRenewalTest, FailureKeepsTheEarlierFiles) {
  const RenewalFailureCase& c = GetParam();
  context_.debugFlag = c.debugFlag ? 1 : 0;
  if (c.realCheck) context_.inspection = nullptr;  // the real check: unreadable
  WriteEarlierFiles("OLD KEY\n\x01\xff", "OLD CERTIFICATE\n\x02");
  machine_.WriteFile(kOlderCrt, "OLDER CERTIFICATE");
  machine_.WriteFile(kOlderKey, "OLDER KEY");
  ScriptedServer server(c.scripts);
  ASSERT_TRUE(server.Listening());

  const CertificateOutcome outcome =
      Retrieve(server, {.coreServer = server.Address(), .inventoryId = c.inventoryId},
               EarlierFiles::RestoredOnFailure);

  EXPECT_EQ(outcome.result, c.result);
  EXPECT_TRUE(outcome.reason.starts_with(c.reasonStart)) << outcome.reason;
  EXPECT_TRUE(outcome.reason.ends_with("; the earlier certificate was kept")) << outcome.reason;
  EXPECT_EQ(machine_.ReadFile(kCsr), "OLD REQUEST");
  EXPECT_EQ(machine_.ReadFile(kKey), "OLD KEY\n\x01\xff");
  EXPECT_EQ(machine_.ReadFile(kCrt), "OLD CERTIFICATE\n\x02");
  EXPECT_EQ(machine_.ReadFile(kOlderCrt), "OLDER CERTIFICATE");
  EXPECT_EQ(machine_.ReadFile(kOlderKey), "OLDER KEY");
  for (const std::string& moved : {kCsr + ".1", kKey + ".2", kCrt + ".2"}) {
    EXPECT_FALSE(machine_.Exists(moved)) << moved;
  }
  EXPECT_TRUE(machine_.Exists(kLng));
  if (c.inventoryId) {
    EXPECT_TRUE(trace_.HasLine("GetCertificate() Renewal failed: " + machine_.Path(kCrt + ".2") +
                               " moved back to " + machine_.Path(kCrt)))
        << trace_.Text();
  }
  EXPECT_TRUE(trace_.Lines().back().ends_with(outcome.reason)) << trace_.Text();
}

// clang-format off
// Columns: name; debug flag, inventory id; connections; real check; result, reason start.
INSTANTIATE_TEST_SUITE_P(
    Failures, GetCertificateRenewalTest,
    ::testing::Values(
        RenewalFailureCase{"NoCertificateWithin300s", false, true, {kUploadTaken}, false,
                           RESULT_NOT_RECEIVED, "no certificate arrived within 300 s"},
        RenewalFailureCase{"CredentialsRefused", true, true, {kSoapRefused}, false,
                           RESULT_BAD_CREDENTIALS, "the core refused the user name or password"},
        RenewalFailureCase{"CoreAndRelayUnreachable", false, true,
                           {kRelayBadGateway, kRelayBadGateway}, false,
                           RESULT_NOT_RECEIVED, "neither the upload "},
        RenewalFailureCase{"CertificateUnusable", true, true, {kSoapCertificate}, true,
                           RESULT_NOT_RECEIVED, "the certificate that arrived is unusable: "},
        // Nothing was moved aside: the certificate never left its place.
        RenewalFailureCase{"RequestNotMade", false, false, {}, false,
                           RESULT_REQUEST_FAILED, "no device id: "}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A renewal that succeeds ends as any request does: the new files in place, the earlier
// ones under the names they were moved to. One that fails where there was no certificate
// has nothing to keep and does not claim to.
TEST_F(GetCertificateTest, RenewalSuccessAndRenewalWithoutAnEarlierCertificate) {
  context_.debugFlag = 1;
  WriteEarlierFiles("OLD KEY", "OLD CERTIFICATE");
  ScriptedServer good({kSoapCertificate});
  ASSERT_TRUE(good.Listening());
  const CertificateOutcome renewed =
      Retrieve(good, {.coreServer = good.Address()}, EarlierFiles::RestoredOnFailure);
  EXPECT_EQ(renewed.result, kCertificateReceived);
  EXPECT_EQ(machine_.ReadFile(kCrt), kIssued);
  EXPECT_NE(machine_.ReadFile(kKey), "OLD KEY");
  EXPECT_EQ(machine_.ReadFile(kKey + ".1"), "OLD KEY");
  EXPECT_EQ(machine_.ReadFile(kCrt + ".1"), "OLD CERTIFICATE");

  std::filesystem::remove(machine_.Path(kCrt));
  const std::string newKey = machine_.ReadFile(kKey);
  const std::string newRequest = machine_.ReadFile(kCsr);
  ScriptedServer refusing({kSoapRefused});
  ASSERT_TRUE(refusing.Listening());
  const CertificateOutcome failed =
      Retrieve(refusing, {.coreServer = refusing.Address()}, EarlierFiles::RestoredOnFailure);
  EXPECT_EQ(failed.result, RESULT_BAD_CREDENTIALS);
  EXPECT_EQ(failed.reason, "the core refused the user name or password");
  EXPECT_FALSE(machine_.Exists(kCrt));
  // The key and request this request moved aside are back; what the first run moved
  // stays put.
  EXPECT_EQ(machine_.ReadFile(kKey), newKey);
  EXPECT_EQ(machine_.ReadFile(kCsr), newRequest);
  EXPECT_FALSE(machine_.Exists(kKey + ".2"));
  EXPECT_FALSE(machine_.Exists(kCsr + ".2"));
  EXPECT_EQ(machine_.ReadFile(kKey + ".1"), "OLD KEY");
  EXPECT_EQ(machine_.ReadFile(kCsr + ".1"), "OLD REQUEST");
}

// A file that cannot be moved back is traced with its reason, and the result does not
// claim that the earlier certificate was kept.
TEST_F(GetCertificateTest, RenewalThatCannotMoveBackDoesNotClaimTheCertificateKept) {
  context_.debugFlag = 1;
  WriteEarlierFiles("OLD KEY", "OLD CERTIFICATE");
  ScriptedServer refusing({kSoapRefused});
  ASSERT_TRUE(refusing.Listening());
  // Only the moves back, from a ".1" name, are refused.
  const test_support::SystemCallFaults noMoveBack(
      test_support::FaultyCall::Rename,
      {.nth = 1, .error = EACCES, .fromThenOn = true, .pathEnding = ".1"});

  const CertificateOutcome outcome =
      Retrieve(refusing, {.coreServer = refusing.Address()}, EarlierFiles::RestoredOnFailure);

  EXPECT_EQ(outcome.result, RESULT_BAD_CREDENTIALS);
  EXPECT_EQ(outcome.reason, "the core refused the user name or password");
  EXPECT_TRUE(trace_.HasLine("GetCertificate() Renewal failed: " + machine_.Path(kCrt + ".1") +
                             " not moved back to " + machine_.Path(kCrt) + ": Permission denied"))
      << trace_.Text();
  EXPECT_EQ(machine_.ReadFile(kCrt + ".1"), "OLD CERTIFICATE");
}

struct CredentialsCase {
  const char* name;
  const char* user;
  const char* password;
  std::string storedText;     // "" for no stored-credentials file
  const char* authorization;  // the header line expected, or "" for none
};

class GetCertificateCredentialsTest : public GetCertificateTest,
                                      public ::testing::WithParamInterface<CredentialsCase> {};

TEST_P(GetCertificateCredentialsTest, SoapCarriesTheChosenCredentials) {
  const CredentialsCase& c = GetParam();
  context_.debugFlag = 1;
  if (!c.storedText.empty()) machine_.WriteFile(kLng, c.storedText);
  ScriptedServer server({kSoapCertificate});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Run(server, {.coreServer = server.Address()}, c.user, c.password),
            kCertificateReceived);

  const std::string request = server.Received(0);
  if (c.authorization[0] == '\0') {
    EXPECT_EQ(request.find("Authorization:"), std::string::npos) << request;
  } else {
    EXPECT_NE(request.find(std::string("\r\n") + c.authorization + "\r\n"), std::string::npos)
        << request;
  }
  EXPECT_FALSE(machine_.Exists(kLng));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, GetCertificateCredentialsTest,
    ::testing::Values(
        // "admin:pw" is YWRtaW46cHc=, "given:" Z2l2ZW46, "given:typed" Z2l2ZW46dHlwZWQ=.
        CredentialsCase{"NullUserTakesStored", nullptr, nullptr, StoredCredentialsText("admin:pw"),
                        "Authorization:Basic YWRtaW46cHc="},
        CredentialsCase{"EmptyUserTakesStored", "", "", StoredCredentialsText("admin:pw"),
                        "Authorization:Basic YWRtaW46cHc="},
        CredentialsCase{"GivenUserIgnoresStored", "given", "typed",
                        StoredCredentialsText("admin:pw"), "Authorization:Basic Z2l2ZW46dHlwZWQ="},
        CredentialsCase{"GivenUserKeepsEmptyPassword", "given", "",
                        StoredCredentialsText("admin:pw"), "Authorization:Basic Z2l2ZW46"},
        CredentialsCase{"StoredEmptyCredentials", nullptr, nullptr,
                        StoredCredentialsText("admin:pw", 0), "Authorization:Basic Og=="},
        CredentialsCase{"StoredWithoutColon", nullptr, nullptr, StoredCredentialsText("lonely"),
                        "Authorization:Basic bG9uZWx5OmxvbmVseQ=="},
        CredentialsCase{"StoredNotBase64", nullptr, nullptr, "%%%% ~~~~ !!!!\n",
                        "Authorization:Basic Og=="},
        CredentialsCase{"NothingGivenNothingStored", nullptr, nullptr, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace gw::enrol
