// Tests of the entry: the start line, the options and which mode runs.
#include "shell/entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/long_options.h"
#include "shell/options.h"
#include "shell/trace_log.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::shell {

namespace {

// The fake GetCertificate returns this value, and the certificate cases expect it back, cast to
// int, as the exit code.
constexpr std::uint32_t kNotReceived = 0x8010002D;

const char* const kUsage =
    "Gatewright.exe [/r] [/h] [/d]\n"
    "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]";
// A malformed /t shows only the ping-test line of the usage.
const char* const kPingUsage =
    "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]";

struct EntryCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  std::vector<std::string> calls;      // the modes called, in order
  int exitCode;
  const char* firstParam;  // as the start line shows it
  // The window loop runs only when this is nonzero; left at 0, the entry ends right after creating
  // the window, with exit code 0.
  int windowCreated = 0;   // what createMainWindow answers
};

// gtest prints a case by its name alone.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

// The modes as fakes that record each call with the debug flag handed to it.
Modes RecordingModes(std::vector<std::string>& calls, int windowCreated) {
  auto debug = [](const ChosenOptions& options) {
    return " debug=" + std::to_string(options.debugFlag);
  };
  // A null user or password is shown as "null".
  auto text = [](const char* s) { return s == nullptr ? std::string("null") : std::string(s); };
  Modes modes;
  // The fakes keep calls by reference, so the Modes returned must not outlive that vector.
  modes.getCertificate = [&calls, debug, text](const ChosenOptions& options, const char* user,
                                               const char* password) {
    calls.push_back("GetCertificate(" + text(user) + ", " + text(password) + ")" + debug(options));
    return kNotReceived;
  };
  modes.runPingTest = [&calls, debug](const ChosenOptions& options, int in, int out, int threads) {
    calls.push_back("RunPingTest(" + std::to_string(in) + ", " + std::to_string(out) + ", " +
                    std::to_string(threads) + ")" + debug(options));
  };
  modes.runPingTestAs = [&calls, debug](const ChosenOptions& options, const char* user,
                                        const char* password, int in, int out, int threads) {
    // RunPingTestAs builds its record from user and password as they are, so both must be non-null
    // here.
    calls.push_back("RunPingTestAs(" + std::string(user) + ", " + password + ", " +
                    std::to_string(in) + ", " + std::to_string(out) + ", " +
                    std::to_string(threads) + ")" + debug(options));
  };
  modes.createMainWindow = [&calls, debug, windowCreated](const ChosenOptions& options,
                                                         int showCommand) {
    calls.push_back("CreateMainWindow(" + std::to_string(showCommand) + ")" + debug(options));
    return windowCreated;
  };
  modes.runMainWindowLoop = [&calls] {
    calls.push_back("RunMainWindowLoop()");
    // This 7 is the exit code that the WindowRunsUntilItCloses case expects.
    return 7;
  };
  modes.showMessageBox = [&calls](const char* caption, const char* text) {
    calls.push_back("MessageBox(" + std::string(caption) + ", " + text + ")");
  };
  modes.showStatus = [&calls](const ChosenOptions& options) {
    calls.push_back("ShowStatus() json=" + std::to_string(options.longOptions.json));
    // This 1 is the exit code of the status case.
    return 1;
  };
  modes.writeOutput = [&calls](std::string_view text) {
    calls.push_back("out: " + std::string(text));
  };
  modes.writeError = [&calls](std::string_view text) {
    calls.push_back("err: " + std::string(text));
  };
  return modes;
}

// Returns the file's last line, or an empty string when the file cannot be read or has no lines.
std::string LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}

class EntryTest : public ::testing::TestWithParam<EntryCase> {
 protected:
  // The process-wide log goes to this test's own machine, so parallel runs never share it.
  // The log is made once per process, so the machine stays for every suite of the fixture
  // and goes when the process ends.
  static void SetUpTestSuite() {
    // Later suites of the fixture reuse the machine made first, because the log it feeds is made
    // only once per process.
    if (machine_) return;
    machine_ = std::make_unique<test_support::FakeMachine>();
    machine_->MakeFolder("log");
    // The registry text has to exist before the first TraceLog::Process call, because its LogPath
    // setting is what points the log at this machine's folder.
    machine_->WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]\n"
        "\"LogPath\"=\"" +
        machine_->Path("log") + "\"\n");
    TraceLog::Process();
  }

  static std::unique_ptr<test_support::FakeMachine> machine_;
};

std::unique_ptr<test_support::FakeMachine> EntryTest::machine_;

TEST_P(EntryTest, DispatchesFirstModeLetter) {
  const EntryCase& c = GetParam();
  // "gatewright" takes argv[0]; error messages and LongUsage use that name.
  std::vector<std::string> storage = {"gatewright"};
  storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // Like a real argv, the array ends with a null, which argc does not count.
  argv.push_back(nullptr);
  // The parser and option globals are reset so that no case sees what an earlier one left behind.
  g_optionParser = OptionParser{};
  g_debugFlag = 0;
  g_longOptions = LongOptions{};

  std::vector<std::string> calls;
  const int exitCode = GatewrightMain(static_cast<int>(storage.size()), argv.data(),
                                      RecordingModes(calls, c.windowCreated));
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(exitCode, c.exitCode);
  // GatewrightMain writes the start line last into the log, after the first argument, or "no
  // params" when there is none.
  const std::string startLine = LastLine(TraceLog::Process().GetPath());
  const std::string expected = std::string("Gatewright Started with 1st param:  ") + c.firstParam;
  EXPECT_TRUE(startLine.ends_with(expected)) << TraceLog::Process().GetPath() << ": " << startLine;
}

// The window is created with show command 1 and debug off.
const char* const kWindow = "CreateMainWindow(1) debug=0";

// Only the first mode letter counts, and letters that come after it, such as a later /d, are
// ignored. Uppercase letters and unknown letters are not modes. /t reads its numbers at fixed
// positions, so a separate /d before it gives the usage, while /dt works. Numbers skip leading
// spaces, take a sign, ignore trailing junk, read "abc" as 0 and clamp overflow to INT_MAX. Errors
// in long options exit with code 2, --status comes before the letters, and anything after -- is
// not read as a long option.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTest,
    ::testing::Values(
        EntryCase{"NoArguments", {}, {kWindow}, 0, "no params"},
        // The window's Send follows the option d.
        EntryCase{"DebugFlagGoesToTheWindow", {"/d"}, {"CreateMainWindow(1) debug=1"}, 0, "/d"},
        EntryCase{
            "WindowRunsUntilItCloses", {}, {kWindow, "RunMainWindowLoop()"}, 7, "no params", 1},
        EntryCase{"BareWord", {"word", "/r"}, {kWindow}, 0, "word"},
        EntryCase{"SingleDash", {"-", "/r"}, {kWindow}, 0, "-"},
        EntryCase{"DoubleDash", {"--", "/r"}, {kWindow}, 0, "--"},
        EntryCase{"UpperCaseLetterIgnored", {"/R"}, {kWindow}, 0, "/R"},
        EntryCase{"UnknownLetterSkipsCluster", {"/xr"}, {kWindow}, 0, "/xr"},
        EntryCase{"Certificate",
                  {"/r"},
                  {"GetCertificate(null, null) debug=0"},
                  static_cast<int>(kNotReceived),
                  "/r"},
        EntryCase{"DebugClusteredBeforeCertificate",
                  {"/dr"},
                  {"GetCertificate(null, null) debug=1"},
                  static_cast<int>(kNotReceived),
                  "/dr"},
        EntryCase{"DebugBeforeCertificate",
                  {"-d", "-r"},
                  {"GetCertificate(null, null) debug=1"},
                  static_cast<int>(kNotReceived),
                  "-d"},
        EntryCase{"DebugAfterCertificateCountsNot",
                  {"/r", "/d"},
                  {"GetCertificate(null, null) debug=0"},
                  static_cast<int>(kNotReceived),
                  "/r"},
        EntryCase{"FirstModeWins",
                  {"/r", "/h"},
                  {"GetCertificate(null, null) debug=0"},
                  static_cast<int>(kNotReceived),
                  "/r"},
        EntryCase{
            "Usage", {"/h"}, {std::string("MessageBox(Gatewright, ") + kUsage + ")"}, 0, "/h"},
        EntryCase{
            "PingTest", {"/t", "100", "200", "3"}, {"RunPingTest(100, 200, 3) debug=0"}, 0, "/t"},
        EntryCase{"PingTestAsUser",
                  {"/t", "100", "200", "3", "alice", "s3cret"},
                  {"RunPingTestAs(alice, s3cret, 100, 200, 3) debug=0"},
                  0,
                  "/t"},
        EntryCase{"PingTestUserWithoutPassword",
                  {"/t", "100", "200", "3", "alice"},
                  {std::string("MessageBox(Gatewright, ") + kPingUsage + ")"},
                  0,
                  "/t"},
        EntryCase{"PingTestWithDebugShiftsArguments",
                  {"/d", "/t", "100", "200", "3"},
                  {std::string("MessageBox(Gatewright, ") + kPingUsage + ")"},
                  0,
                  "/d"},
        EntryCase{"PingTestTooFewArguments",
                  {"/t", "100"},
                  {std::string("MessageBox(Gatewright, ") + kPingUsage + ")"},
                  0,
                  "/t"},
        EntryCase{"PingTestClusteredWithDebug",
                  {"/dt", "100", "200", "3"},
                  {"RunPingTest(100, 200, 3) debug=1"},
                  0,
                  "/dt"},
        EntryCase{"PingTestNotANumber",
                  {"/t", "abc", "200", "3"},
                  {"RunPingTest(0, 200, 3) debug=0"},
                  0,
                  "/t"},
        EntryCase{"Help",
                  {"/r", "--help"},
                  {"out: " + LongUsage("gatewright")},
                  0,
                  "/r"},
        EntryCase{"UnknownLongOptionIsAnErrorNotTheWindow",
                  {"--bogus", "/r"},
                  {"err: gatewright: unknown option --bogus (gatewright --help lists the options)\n"},
                  2,
                  "--bogus"},
        EntryCase{"LongOptionValueMissing",
                  {"/r", "--renew-within"},
                  {"err: gatewright: --renew-within needs a number of days (0 to 36500) "
                   "(gatewright --help lists the options)\n"},
                  2,
                  "/r"},
        EntryCase{"LongOptionWithUnwantedValue",
                  {"--json=yes", "/r"},
                  {"err: gatewright: --json takes no value (gatewright --help lists the options)\n"},
                  2,
                  "--json=yes"},
        EntryCase{"LongOptionWithEmptyValue",
                  {"--json", "/t", "100", "--renew-within=", "200", "3"},
                  {"err: gatewright: --renew-within needs a number of days (0 to 36500) "
                   "(gatewright --help lists the options)\n"},
                  2,
                  "--json"},
        EntryCase{"JsonPingTestKeepsItsPositions",
                  {"--json", "/t", "100", "200", "3"},
                  {"RunPingTest(100, 200, 3) debug=0"},
                  0,
                  "--json"},
        EntryCase{"RenewWithinTakesTheNextArgument",
                  {"/d", "--renew-within", "30", "/r"},
                  {"GetCertificate(null, null) debug=1"},
                  static_cast<int>(kNotReceived),
                  "/d"},
        EntryCase{"RenewWithinIsOnlyForCertificates",
                  {"--renew-within", "30", "/t", "100", "200", "3"},
                  {"err: gatewright: --renew-within goes with /r (gatewright --help lists the "
                   "options)\n"},
                  2,
                  "--renew-within"},
        EntryCase{"JsonWithoutAModeOpensNoWindow",
                  {"--json"},
                  {"err: gatewright: --json goes with /r, /t or --status (gatewright --help "
                   "lists the options)\n"},
                  2,
                  "--json"},
        EntryCase{"StatusComesBeforeTheLetters",
                  {"/r", "--status", "--json"},
                  {"ShowStatus() json=1"},
                  1,
                  "/r"},
        EntryCase{"LongOptionsAfterDoubleDashAreNotOurs",
                  {"--", "--help"},
                  {kWindow},
                  0,
                  "--"},
        EntryCase{"PingTestNumberRules",
                  {"/t", "  -12x", "99999999999", "+7"},
                  {"RunPingTest(-12, " + std::to_string(INT_MAX) + ", 7) debug=0"},
                  0,
                  "/t"}),
    [](const auto& info) { return std::string(info.param.name); });

// A password of "-" comes from GATEWRIGHT_PASSWORD, so that it never shows in the
// process list; unset, the test does not run.
TEST_F(EntryTest, PingPasswordDashIsReadFromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    std::vector<std::string> calls;
    int exitCode;
  };
  const Case cases[] = {
      {"from env", {"RunPingTestAs(alice, from env, 100, 200, 3) debug=0"}, 0},
      {"", {"RunPingTestAs(alice, , 100, 200, 3) debug=0"}, 0},
      {nullptr,
       {"err: gatewright: the password \"-\" needs GATEWRIGHT_PASSWORD (gatewright --help "
        "lists the options)\n"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // Each case sets or unsets GATEWRIGHT_PASSWORD for its own iteration only.
    test_support::ScopedEnvironment password("GATEWRIGHT_PASSWORD", c.value);
    // The password argument "-" is what sends the entry to the environment for the password.
    std::vector<std::string> storage = {"gatewright", "/t", "100", "200", "3", "alice", "-"};
    std::vector<char*> argv;
    for (std::string& text : storage) argv.push_back(text.data());
    argv.push_back(nullptr);
    g_optionParser = OptionParser{};
    g_longOptions = LongOptions{};
    std::vector<std::string> calls;
    // An empty variable still counts as set and gives an empty password; only an unset one is an
    // error, with exit code 2.
    EXPECT_EQ(GatewrightMain(static_cast<int>(storage.size()), argv.data(), RecordingModes(calls, 0)),
              c.exitCode);
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace

}  // namespace gw::shell
