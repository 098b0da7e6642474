// The built program as scripts and configuration tools run it, against the stand-in relay
// and core server in a fake machine: standard input a pipe, no terminal anywhere. Long
// options, the result line of /r, the JSON objects (parsed, never compared as text),
// --status before and after enrolment, --renew-within, the /t report, boxes that do not
// wait, and the password from the environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "enrolment_fixture.h"
#include "http/core_services.h"
#include "relay/relay.h"
#include "support/child_program.h"
#include "support/fake_machine.h"
#include "tools/relay_fixture.h"

namespace gw::app {

namespace {

using enrol::kCrt;
using enrol::kKey;
using enrol::kLng;
using enrol::kPassword;
using enrol::kUser;
using nlohmann::json;
using test_support::ChildProgram;

// Bounds every wait for a program; reached only when something is broken.
constexpr int kProgramGuardMs = 60000;


// One run's result: `status` stays -1 when the program could not start; `output` and `errors` hold
// standard output and standard error split into lines.
struct ProgramRun {
  int status = -1;
  std::vector<std::string> output;
  std::vector<std::string> errors;

  // Standard output as one JSON object; a failure when it is anything else.
  json Json() const {
    // Any other count of lines is a failure and gives a null object; parsing without exceptions
    // means text that is not JSON does not throw from parse.
    EXPECT_EQ(output.size(), 1u) << "not one line of JSON";
    if (output.size() != 1) return json();
    return json::parse(output.front(), nullptr, false);
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test gets its own fake machine and relay; one log recorder is handed to every relay the
// test starts.
class UnattendedTest : public ::testing::Test {
 protected:
  test_support::FakeMachine machine_;
  relay::LogRecorder relayLog_;
  std::unique_ptr<relay::Relay> relay_;

  void SetUp() override {
    // The relay's caDir points at this folder, so it must exist before the first relay starts.
    machine_.MakeFolder("ca");
    StartRelay(relay::IssueKind::Valid);
  }

  void StartRelay(relay::IssueKind issueKind) {
    relay_.reset();
    relay::RelayConfig config;
    config.issueKind = issueKind;
    config.listen = "127.0.0.1:0";
    config.caDir = machine_.Path("ca");
    config.credentials = relay::Credentials{kUser, kPassword};
    config.agentFolder = machine_.Path(enrol::kAgentFolder);
    std::string error;
    relay_ = relay::Relay::Start(config, relayLog_.Log(), error);
    ASSERT_TRUE(relay_) << error;
  }

  // The agent's configuration names the relay as its core server; with inventoryId false it is
  // laid out without the device id, for the NoDeviceId case.
  void LayOutAgent(bool inventoryId = true) {
    enrol::LayOutAgent(machine_, {.coreServer = relay_->Address(), .inventoryId = inventoryId});
  }

  // Writes "user:password" into the agent's credential file; a password other than kPassword makes
  // the relay refuse.
  void StoreCredentials(const std::string& password) {
    machine_.WriteFile(kLng, enrol::StoredCredentialsText(std::string(kUser) + ":" + password));
  }

  // Runs the program with standard input a pipe that stays open unless `closeInput`, and
  // waits for its end: a program that waits on its input fails here, not by hanging.
  ProgramRun RunProgram(const std::vector<std::string>& options,
                 std::vector<std::string> environment = {}, bool closeInput = false) {
    std::vector<std::string> arguments{GATEWRIGHT_PROGRAM};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The machine root and relay address are appended after the caller's entries, so every run
    // uses the fake machine and the running relay.
    environment.push_back("GATEWRIGHT_SYSROOT=" + machine_.Root());
    environment.push_back("GATEWRIGHT_RELAY=" + relay_->Address());
    ChildProgram program;
    ProgramRun run;
    if (!program.Start(arguments, environment)) {
      ADD_FAILURE() << "cannot start " << GATEWRIGHT_PROGRAM;
      return run;
    }
    // Input is closed only for /t runs, where its end is allowed; elsewhere the open pipe shows up
    // a program that reads it.
    if (closeInput) program.CloseInput();
    run.status = program.Wait(kProgramGuardMs);
    run.output = program.Lines(ChildProgram::Output);
    run.errors = program.Lines(ChildProgram::Error);
    return run;
  }

  std::string Trace() const {
    return machine_.ReadFile(std::string(enrol::kLogFolder) + "/gatewright.log");
  }
  std::string LogPath() const {
    return machine_.Path(std::string(enrol::kLogFolder) + "/gatewright.log");
  }
  // Counts POST lines in the relay log; tests compare the count before and after a run, so a run
  // that contacts nothing leaves it unchanged.
  std::size_t RelayRequests() {
    std::size_t count = 0;
    for (const std::string& line : relayLog_.Lines()) count += Contains(line, "POST ") ? 1 : 0;
    return count;
  }
};

// ---- long options ----

TEST_F(UnattendedTest, HelpAndVersionAnswerOnStandardOutputAndNeverWait) {
  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  ASSERT_GE(help.output.size(), 3u);
  // These usage lines name the program gatewright, where the /h box checked below names
  // Gatewright.exe.
  EXPECT_EQ(help.output[0], "gatewright [/r] [/h] [/d]");
  EXPECT_EQ(help.output[1], "gatewright /t maxSizeIn maxReturnSize numThreads [userName] [password]");
  // Each long option must appear on some line of the help, in any order.
  for (const char* option : {"--help", "--version", "--status", "--json", "--renew-within DAYS"}) {
    bool listed = false;
    for (const std::string& line : help.output) listed = listed || Contains(line, option);
    EXPECT_TRUE(listed) << option;
  }
  EXPECT_TRUE(help.errors.empty());

  const ProgramRun version = RunProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::vector<std::string>{std::string("gatewright ") + GATEWRIGHT_VERSION});
}

TEST_F(UnattendedTest, UnknownLongOptionIsAnErrorWithExit2) {
  // The unknown option ends the run before /r does anything: exit 2, one line on standard error,
  // and no request at the relay.
  const ProgramRun run = RunProgram({"--frobnicate", "/r"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.output.empty());
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_TRUE(Contains(run.errors[0], "unknown option --frobnicate")) << run.errors[0];
  EXPECT_EQ(RelayRequests(), 0u);
}

// The usage box only informs: on a pipe it is printed and the program goes on.
TEST_F(UnattendedTest, UsageBoxDoesNotWaitOnAPipe) {
  // Input stays open: a box that waited for a key would keep the program running until the guard
  // ran out.
  const ProgramRun run = RunProgram({"/h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            (std::vector<std::string>{
                "Gatewright", "Gatewright.exe [/r] [/h] [/d]",
                "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]"}));
}

// ---- /r ----

TEST_F(UnattendedTest, CertificateSuccessEndsWithOneLineOnStandardError) {
  LayOutAgent();
  StoreCredentials(kPassword);
  // On success standard output stays empty and the one result line on standard error names the
  // certificate path and subject.
  const ProgramRun run = RunProgram({"/d", "/r"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.empty());
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_TRUE(run.errors[0].starts_with("gatewright: certificate " + machine_.Path(kCrt) +
                                        ", subject C=NA, "))
      << run.errors[0];
  EXPECT_TRUE(Contains(run.errors[0], ", expires ")) << run.errors[0];
}

// Each failure says what failed in words on standard error and in the trace log.
TEST_F(UnattendedTest, CertificateFailuresSayWhyOnStandardErrorAndInTheTrace) {
  struct Case {
    const char* name;
    bool inventoryId;
    const char* password;
    relay::IssueKind issueKind;
    int status;
    std::string reason;
  };
  // Each case pairs one failure with its exit status and the start of its error line; the status
  // also stands in the message, as "failed with 5 (0x00000005)".
  const Case cases[] = {
      {"NoDeviceId", false, kPassword, relay::IssueKind::Valid, 8,
       "failed with 8 (0x800B0108): no device id: " + machine_.Path("DIVAVOZ.CFG") +
           ", CVFW_LOCAL_DIR unset, registry value UniqueID under "},
      {"WrongPassword", true, "wrong", relay::IssueKind::Valid, 5,
       "failed with 5 (0x00000005): the core refused the user name or password"},
      {"OtherKey", true, kPassword, relay::IssueKind::OtherKey, 45,
       "failed with 45 (0x8010002D): the certificate that arrived is unusable: Certificate "
       "SHA-256 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new relay per case for its issue kind, so the agent is laid out again with the new
    // address.
    StartRelay(c.issueKind);
    LayOutAgent(c.inventoryId);
    StoreCredentials(c.password);
    const ProgramRun run = RunProgram({"/d", "/r"});
    EXPECT_EQ(run.status, c.status);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_TRUE(run.errors[0].starts_with("gatewright: " + c.reason)) << run.errors[0];
    EXPECT_TRUE(run.errors[0].ends_with("; trace log " + LogPath())) << run.errors[0];
    EXPECT_TRUE(Contains(Trace(), "GetCertificate() ")) << Trace();
    // The 30 characters after the first ": ": for WrongPassword, "the core refused the user name",
    // which the trace must hold too.
    const std::string inWords = c.reason.substr(c.reason.find(": ") + 2, 30);
    EXPECT_TRUE(Contains(Trace(), inWords)) << inWords << "\n" << Trace();
    // Clearing the log and removing the certificate keeps each case's checks to its own run.
    machine_.WriteFile("log/gatewright.log", "");
    std::filesystem::remove(machine_.Path(kCrt));
  }
}

TEST_F(UnattendedTest, CertificateJsonForSuccessAndForAKeyMismatch) {
  LayOutAgent();
  StoreCredentials(kPassword);
  const ProgramRun good = RunProgram({"--json", "/d", "/r"});
  EXPECT_EQ(good.status, 0);
  EXPECT_TRUE(good.errors.empty());
  const json success = good.Json();
  EXPECT_EQ(success["mode"], "r");
  EXPECT_EQ(success["result"], 0);
  EXPECT_EQ(success["ok"], true);
  EXPECT_TRUE(success["reason"].is_null());
  EXPECT_EQ(success["log"], LogPath());
  const json& certificate = success["certificate"];
  EXPECT_EQ(certificate["matches_key"], true);
  // 32 bytes as hex pairs with a separator between each: 64 + 31 = 95 characters.
  EXPECT_EQ(certificate["sha256"].get<std::string>().size(), 32u * 3 - 1);
  EXPECT_EQ(certificate["issuer"], "O=Gatewright Test, CN=Gatewright Stand-in Test CA");
  EXPECT_TRUE(certificate["not_after"].get<std::string>().ends_with("Z"));
  // The certificate the relay issues runs for a year, so at least 364 days are left.
  EXPECT_GE(certificate["days_left"].get<int>(), 364);

  // A relay that issues a certificate for another key; its new address needs the agent laid out
  // again.
  StartRelay(relay::IssueKind::OtherKey);
  LayOutAgent();
  StoreCredentials(kPassword);
  const ProgramRun bad = RunProgram({"--json", "/d", "/r"});
  EXPECT_EQ(bad.status, 45);
  const json failure = bad.Json();
  EXPECT_EQ(failure["result"], 45);
  EXPECT_EQ(failure["ok"], false);
  EXPECT_TRUE(Contains(failure["reason"].get<std::string>(), "wrong key")) << failure;
  EXPECT_EQ(failure["certificate"]["matches_key"], false);
}

// ---- --status and --renew-within ----

TEST_F(UnattendedTest, StatusBeforeAndAfterEnrolment) {
  LayOutAgent();
  // Before /r there is no certificate: exit 1 with the problem named, while the device id is
  // already found.
  const ProgramRun before = RunProgram({"--status", "--json"});
  EXPECT_EQ(before.status, 1);
  const json empty = before.Json();
  EXPECT_EQ(empty["usable"], false);
  EXPECT_TRUE(Contains(empty["problem"].get<std::string>(), "no certificate at ")) << empty;
  EXPECT_EQ(empty["certificate"]["present"], false);
  EXPECT_TRUE(empty["certificate"]["subject"].is_null());
  EXPECT_EQ(empty["request_present"], false);
  EXPECT_EQ(empty["key_present"], false);
  EXPECT_EQ(empty["core_server"], relay_->Address());
  EXPECT_EQ(empty["device_id_found"], true);
  EXPECT_EQ(empty["log"]["path"], LogPath());
  EXPECT_EQ(empty["log"]["writable"], true);
  EXPECT_EQ(empty["gateway"]["route"], "dynamic");
  EXPECT_EQ(RelayRequests(), 0u);  // it contacts nothing

  StoreCredentials(kPassword);
  ASSERT_EQ(RunProgram({"/d", "/r"}).status, 0);
  // The count after enrolment, so that the later --status can be shown to add no request.
  const std::size_t requests = RelayRequests();

  const ProgramRun after = RunProgram({"--status", "--json"});
  EXPECT_EQ(after.status, 0);
  const json enrolled = after.Json();
  EXPECT_EQ(enrolled["usable"], true);
  EXPECT_TRUE(enrolled["problem"].is_null());
  EXPECT_EQ(enrolled["certificate"]["present"], true);
  EXPECT_EQ(enrolled["certificate"]["matches_key"], true);
  EXPECT_GE(enrolled["certificate"]["days_left"].get<int>(), 364);
  EXPECT_EQ(enrolled["request_present"], true);
  EXPECT_EQ(enrolled["key_present"], true);
  EXPECT_EQ(RelayRequests(), requests);

  // The same for a person.
  const ProgramRun text = RunProgram({"--status"});
  // The text form ends with the verdict line.
  EXPECT_EQ(text.status, 0);
  ASSERT_FALSE(text.output.empty());
  EXPECT_EQ(text.output.back(), "usable: yes");
}

TEST_F(UnattendedTest, StatusSaysWhyAnExpiredCertificateIsNotUsable) {
  StartRelay(relay::IssueKind::Expired);
  LayOutAgent();
  StoreCredentials(kPassword);
  ASSERT_EQ(RunProgram({"/d", "/r"}).status, 0);  // the designed result, with a traced warning
  const ProgramRun run = RunProgram({"--status", "--json"});
  // --status judges the expired certificate unusable although /r succeeded: exit 1, a problem
  // starting "expired on " and a negative days_left.
  EXPECT_EQ(run.status, 1);
  const json status = run.Json();
  EXPECT_EQ(status["usable"], false);
  EXPECT_TRUE(status["problem"].get<std::string>().starts_with("expired on ")) << status;
  EXPECT_EQ(status["certificate"]["matches_key"], true);
  EXPECT_LT(status["certificate"]["days_left"].get<int>(), 0);
}

TEST_F(UnattendedTest, RenewWithinDoesNothingWhileTheCertificateIsGoodForLonger) {
  LayOutAgent();
  StoreCredentials(kPassword);
  ASSERT_EQ(RunProgram({"/d", "/r"}).status, 0);
  const std::string key = machine_.ReadFile(kKey);
  const std::size_t requests = RelayRequests();

  // With about a year left, 30 days is not due: the line says so, no POST reaches the relay and
  // the key file keeps its bytes.
  const ProgramRun notDue = RunProgram({"--renew-within", "30", "/d", "/r"});
  EXPECT_EQ(notDue.status, 0);
  ASSERT_EQ(notDue.errors.size(), 1u);
  EXPECT_TRUE(Contains(notDue.errors[0], "more than 30: nothing to do")) << notDue.errors[0];
  EXPECT_EQ(RelayRequests(), requests);  // nothing sent
  EXPECT_EQ(machine_.ReadFile(kKey), key);  // no key made
  EXPECT_TRUE(Contains(Trace(), "GetCertificate() Not run: the certificate is valid until "))
      << Trace();

  // The same option in its "=" spelling; the JSON reports success without a renewal.
  const ProgramRun notDueJson = RunProgram({"--json", "--renew-within=30", "/d", "/r"});
  EXPECT_EQ(notDueJson.status, 0);
  const json skipped = notDueJson.Json();
  EXPECT_EQ(skipped["ok"], true);
  EXPECT_EQ(skipped["renewed"], false);
  EXPECT_EQ(skipped["certificate"]["matches_key"], true);
  EXPECT_EQ(RelayRequests(), requests);

  // A year's certificate is not good for 400 more days: /r runs as designed.
  StoreCredentials(kPassword);
  // 400 is more than the days left, so the renewal runs: a new key and at least one more request.
  const ProgramRun due = RunProgram({"--json", "--renew-within", "400", "/d", "/r"});
  EXPECT_EQ(due.status, 0);
  EXPECT_EQ(due.Json()["renewed"], true);
  EXPECT_GT(RelayRequests(), requests);
  EXPECT_NE(machine_.ReadFile(kKey), key);
}

// A renewal that fails leaves the agent the certificate and key it had, byte for byte,
// still usable, and says so; a plain /r that fails leaves them moved aside, as designed.
TEST_F(UnattendedTest, FailedRenewalKeepsTheEarlierCertificateAndPlainRequestDoesNot) {
  LayOutAgent();
  StoreCredentials(kPassword);
  ASSERT_EQ(RunProgram({"/d", "/r"}).status, 0);
  const std::string certificate = machine_.ReadFile(kCrt);
  const std::string key = machine_.ReadFile(kKey);
  // Every failed renewal must report this phrase, in the JSON reason or the error line, and in the
  // trace.
  const std::string kept = "the earlier certificate was kept";

  struct Case {
    const char* name;
    relay::IssueKind issueKind;
    const char* password;
    bool json;
    int status;
  };
  // One refusal reported as text and one key mismatch reported as JSON, each with its exit status.
  const Case cases[] = {
      {"CredentialsRefused", relay::IssueKind::Valid, "wrong", false, 5},
      {"CertificateForAnotherKey", relay::IssueKind::OtherKey, kPassword, true, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartRelay(c.issueKind);
    LayOutAgent();
    StoreCredentials(c.password);
    // --renew-within 400 makes each run a renewal of the certificate enrolled above; --json goes
    // first when the case asks for it.
    std::vector<std::string> options{"--renew-within", "400", "/d", "/r"};
    if (c.json) options.insert(options.begin(), "--json");
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, c.status);
    if (c.json) {
      const json result = run.Json();
      EXPECT_EQ(result["ok"], false);
      EXPECT_EQ(result["renewed"], false);
      EXPECT_TRUE(result["reason"].get<std::string>().ends_with("; " + kept)) << result;
    } else {
      ASSERT_EQ(run.errors.size(), 1u);
      EXPECT_TRUE(Contains(run.errors[0], "; " + kept + "; trace log ")) << run.errors[0];
    }
    EXPECT_TRUE(Contains(Trace(), kept)) << Trace();
    // The files keep their exact bytes, no ".1" copies appear, and --status still calls them
    // usable.
    EXPECT_EQ(machine_.ReadFile(kCrt), certificate);
    EXPECT_EQ(machine_.ReadFile(kKey), key);
    EXPECT_FALSE(machine_.Exists(kCrt + ".1"));
    EXPECT_FALSE(machine_.Exists(kKey + ".1"));
    const ProgramRun status = RunProgram({"--status", "--json"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.Json()["usable"], true);
    // An empty log, so the next case's trace check sees only its own run.
    machine_.WriteFile("log/gatewright.log", "");
  }

  // The same refusal without --renew-within: the line lacks the phrase, the certificate and key
  // leave their paths for the ".1" files, and --status exits 1.
  StartRelay(relay::IssueKind::Valid);
  LayOutAgent();
  StoreCredentials("wrong");
  const ProgramRun plain = RunProgram({"/d", "/r"});
  EXPECT_EQ(plain.status, 5);
  ASSERT_EQ(plain.errors.size(), 1u);
  EXPECT_FALSE(Contains(plain.errors[0], kept)) << plain.errors[0];
  EXPECT_FALSE(machine_.Exists(kCrt));
  EXPECT_FALSE(machine_.Exists(kKey));
  EXPECT_EQ(machine_.ReadFile(kCrt + ".1"), certificate);
  EXPECT_EQ(machine_.ReadFile(kKey + ".1"), key);
  EXPECT_EQ(RunProgram({"--status"}).status, 1);
}

// ---- /t ----

// A script runs the test for a while with a pipe as its input; the end of input is OK.
// The report comes on standard output without a terminal, as JSON when asked.
TEST_F(UnattendedTest, PingTestReportsOnStandardOutputWithoutATerminal) {
  LayOutAgent();
  // Input closed, so the test ends at the end of input.
  const ProgramRun text = RunProgram({"/t", "50", "60", "2"}, {}, true);
  EXPECT_EQ(text.status, 0);
  ASSERT_EQ(text.output.size(), 5u);  // the box's two lines, then the report's three
  EXPECT_TRUE(text.output[2].starts_with("exchanges: ")) << text.output[2];
  EXPECT_TRUE(text.output[3].starts_with("failures: ")) << text.output[3];
  EXPECT_TRUE(text.output[4].starts_with("exchange time: ")) << text.output[4];
  EXPECT_TRUE(text.errors.empty());

  // A size of -5 makes every exchange unusable: unusable_sizes equals exchanges, nothing is
  // refused, and with no timed exchange the median is null.
  const ProgramRun unusable = RunProgram({"--json", "/t", "-5", "200", "1"}, {}, true);
  EXPECT_EQ(unusable.status, 0);
  // With --json nothing but the object: the box's text goes elsewhere.
  const json report = unusable.Json();
  EXPECT_EQ(report["mode"], "t");
  EXPECT_EQ(report["failures"]["refused"], 0);
  EXPECT_EQ(report["failures"]["unusable_sizes"], report["exchanges"]);
  EXPECT_TRUE(report["time_ms"]["median"].is_null());
  EXPECT_TRUE(report["seconds"].is_number());
  EXPECT_TRUE(report["rate"].is_number());
}

TEST_F(UnattendedTest, PingTestEndsOnSigtermWithItsReport) {
  LayOutAgent();
  ChildProgram program;
  // Started directly rather than through RunProgram, since the test must signal it mid-run; with
  // "-" as the password and GATEWRIGHT_PASSWORD set, the password comes from the environment.
  ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM, "--json", "/t", "50", "60", "1", kUser, "-"},
                            {"GATEWRIGHT_SYSROOT=" + machine_.Root(),
                             "GATEWRIGHT_RELAY=" + relay_->Address(),
                             std::string("GATEWRIGHT_PASSWORD=") + kPassword}));
  // Waits on the relay's log for the certificate service path before the signal, so exchanges have
  // taken place.
  ASSERT_TRUE(relayLog_.WaitForLine(http::kCertificateServicePath, 3));
  program.Terminate();
  // SIGTERM ends the test with exit 0 and the JSON report as the only line of output.
  EXPECT_EQ(program.Wait(kProgramGuardMs), 0);
  const std::vector<std::string> output = program.Lines(ChildProgram::Output);
  ASSERT_EQ(output.size(), 1u);
  const json report = json::parse(output[0], nullptr, false);
  EXPECT_GE(report["exchanges"].get<int>(), 3);
  EXPECT_EQ(report["failures"]["bad_answer"], 0);  // the password from the environment served
  EXPECT_TRUE(report["time_ms"]["median"].is_number());
}

}  // namespace

}  // namespace gw::app
