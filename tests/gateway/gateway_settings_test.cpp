// Tests of loading and saving the gateway settings file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_settings.h"
#include "gateway_settings_fixture.h"
#include "shell/trace_log.h"
#include "support/captured_trace.h"
#include "support/case_name.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/system_call_faults.h"
#include "support/this_system.h"

namespace gw::gateway {

namespace {

using test_support::Fault;
using test_support::FaultyCall;
using test_support::SystemCallFaults;

// One file's text and the six fields ReadGatewayConfig is expected to leave in g_gatewaySettings.
struct ReadCase {
  std::string file;
  const char* ip;
  const char* host;
  const char* proxy;
  const char* user;
  const char* password;
  ConnectionRoute route;
};

// A settings file holding only an order element with the given text.
std::string Order(const char* text) { return Broker("<order>" + std::string(text) + "</order>"); }

// A settings file's case named by what follows the declaration that most of them share.
std::string SettingsCaseName(std::size_t index, std::string_view file) {
  // Strips the shared declaration so that case names begin with the part that differs.
  if (file.starts_with(kDeclaration)) file.remove_prefix(std::string_view(kDeclaration).size());
  return test_support::CaseName(index, file);
}

class GatewaySettingsReadTest : public GatewaySettingsTest,
                                public testing::WithParamInterface<ReadCase> {};

TEST_P(GatewaySettingsReadTest, FieldsComeFromTheFile) {
  const ReadCase& c = GetParam();
  machine_.WriteFile(kSettingsFile, c.file);
  // Every field is first set to "old" and the route to ROUTE_DIRECT. A case expecting "" or
  // ROUTE_DYNAMIC shows that the read clears a field the file lacks instead of keeping the old
  // value.
  SetSettings("old", "old", "old", "old", "old", ROUTE_DIRECT);
  // Credentials that decode to text without a colon, or to 513 bytes (684 Base64 characters, too
  // long), leave user and password empty while the other elements are still read. A root other
  // than broker, or a file cut off mid-element, leaves every field empty.
  ReadGatewayConfig();
  const GatewaySettings& s = g_gatewaySettings;
  EXPECT_STREQ(s.ipAddress, c.ip);
  EXPECT_STREQ(s.hostName, c.host);
  EXPECT_STREQ(s.proxy, c.proxy);
  EXPECT_STREQ(s.proxyUser, c.user);
  EXPECT_STREQ(s.proxyPassword, c.password);
  EXPECT_EQ(s.route, c.route);
}

// The first case gives every element in any order, maps order 2 to ROUTE_DIRECT and splits the
// credentials at the first colon. The second shows that names match without regard to case,
// attributes are ignored and &amp; is unescaped. The order cases map 1 to ROUTE_GATEWAY, 2 to
// ROUTE_DIRECT and anything else to ROUTE_DYNAMIC: "0x2" reads as hexadecimal 2, "02" and " +1"
// are accepted, trailing "abc" is ignored and "010" is octal 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewaySettingsReadTest,
    testing::Values(
        ReadCase{Broker("<proxyCredentials>dXNlcjpwYTpzcw==</proxyCredentials><host>gw.test</host>"
                        "<ipaddress>10.1.1.1</ipaddress><proxy>px:8080</proxy><order>2</order>"),
                 "10.1.1.1", "gw.test", "px:8080", "user", "pa:ss", ROUTE_DIRECT},
        ReadCase{"<BROKER a='1'>\n  <IPAddress>10.9.9.9</IPAddress>\n  <Host>a&amp;b</Host>\n</BROKER>",
                 "10.9.9.9", "a&b", "", "", "", ROUTE_DYNAMIC},
        ReadCase{Order("0x2"), "", "", "", "", "", ROUTE_DIRECT},
        ReadCase{Order("1abc"), "", "", "", "", "", ROUTE_GATEWAY},
        ReadCase{Order(" +1"), "", "", "", "", "", ROUTE_GATEWAY},
        ReadCase{Order("02"), "", "", "", "", "", ROUTE_DIRECT},
        ReadCase{Order("010"), "", "", "", "", "", ROUTE_DYNAMIC},  // octal 8
        ReadCase{Order("7"), "", "", "", "", "", ROUTE_DYNAMIC},
        ReadCase{Order("-1"), "", "", "", "", "", ROUTE_DYNAMIC},
        ReadCase{Order("abc"), "", "", "", "", "", ROUTE_DYNAMIC},
        ReadCase{Broker("<proxyCredentials>Og==</proxyCredentials>"), "", "", "", "", "",
                 ROUTE_DYNAMIC},
        ReadCase{Broker("<proxyCredentials>Ym9i On=Mz\nY3JldA==</proxyCredentials>"), "", "", "",
                 "bob", "s3cret", ROUTE_DYNAMIC},  // characters outside the alphabet skipped
        ReadCase{Broker("<proxyCredentials>dXNlcnBhc3M=</proxyCredentials><host>h</host>"), "", "h",
                 "", "", "", ROUTE_DYNAMIC},  // no colon
        ReadCase{Broker("<proxyCredentials>" + std::string(684, 'Q') +
                        "</proxyCredentials><proxy>p</proxy>"),
                 "", "", "p", "", "", ROUTE_DYNAMIC},  // 513 bytes decoded: too long
        ReadCase{std::string(kDeclaration) + "<other><host>h</host></other>", "", "", "", "", "",
                 ROUTE_DYNAMIC},
        ReadCase{Broker("<host>h</host>").substr(0, 70), "", "", "", "", "", ROUTE_DYNAMIC}),
    [](const auto& info) { return SettingsCaseName(info.index, info.param.file); });

// With no settings file, every field is emptied and the route falls back to ROUTE_DYNAMIC.
TEST_F(GatewaySettingsTest, MissingFileLeavesEverythingEmpty) {
  SetSettings("old", "old", "old", "old", "old", ROUTE_GATEWAY);
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "");
  EXPECT_STREQ(g_gatewaySettings.proxyPassword, "");
  EXPECT_EQ(g_gatewaySettings.route, ROUTE_DYNAMIC);
}

// How many lines of the process-wide trace log end with `text` (other test processes may
// write to the same log meanwhile, so tests compare counts, not the last line).
int CountTraceLines(const std::string& text) {
  // The log is read whole on each call; tests compare a count taken before the call with one taken
  // after.
  std::ifstream log(shell::TraceLog::Process().GetPath());
  int count = 0;
  for (std::string line; std::getline(log, line);) count += line.ends_with(text) ? 1 : 0;
  return count;
}

// The file has a host but no address, so LoadGatewaySettings turns to broker.crt. Its address and
// host both replace the file's, yet the file is left byte for byte as it was.
TEST_F(GatewaySettingsTest, AddressFromCertificateReplacesHostButIsNotSaved) {
  const std::string file = Broker("<host>from-file</host>");
  machine_.WriteFile(kSettingsFile, file);
  machine_.WriteFile("agent/tbxroot/broker/broker.crt",
                     "PEM\n[CVFW]\nBrokerIP=10.4.4.4\nBrokerHost=from-cert\n");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "10.4.4.4");
  EXPECT_STREQ(g_gatewaySettings.hostName, "from-cert");
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
}

TEST_F(GatewaySettingsTest, NoAddressAnywhereClearsTheHostAndSaysSo) {
  machine_.WriteFile(kSettingsFile, Broker("<host>from-file</host>"));
  // No certificate exists, so the host read from the file is cleared along with the empty address,
  // and one trace line says no broker is configured.
  const int before = CountTraceLines("No Broker Configured");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "");
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
  EXPECT_EQ(CountTraceLines("No Broker Configured"), before + 1);
}

TEST_F(GatewaySettingsTest, NoAgentFolderIsLoggedAndNothingIsSaved) {
  // The registry holds no service entry and ProgramFiles is 300 characters long, so the agent
  // folder cannot be found. The load logs this once, and a later save returns 1 with nowhere to
  // write.
  machine_.WriteRegistry("Windows Registry Editor Version 5.00\n");  // no service entry
  const std::string tooLong(300, 'p');  // the default folder no longer fits
  test_support::ScopedEnvironment programFiles("ProgramFiles", tooLong.c_str());
  const int before = CountTraceLines("Cannot find tbx8 folder");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "");
  EXPECT_EQ(CountTraceLines("Cannot find tbx8 folder"), before + 1);
  EXPECT_EQ(SaveGatewayConfig(), 1);
}

// An address in the settings file means no certificate is read: the host stays empty rather than
// taking broker.crt's "c".
TEST_F(GatewaySettingsTest, AddressInTheFileSkipsTheCertificates) {
  machine_.WriteFile(kSettingsFile, Broker("<ipaddress>10.1.1.1</ipaddress>"));
  machine_.WriteFile("agent/tbxroot/broker/broker.crt", "[CVFW]\nBrokerIP=10.4.4.4\nBrokerHost=c\n");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "10.1.1.1");
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
}

// Elements come out as proxyCredentials, host, ipaddress, proxy, order, the same placement the
// save cases show for elements added to a file, and ROUTE_GATEWAY is written as 1.
TEST_F(GatewaySettingsTest, NewFileHoldsTheElementsInReverseOrder) {
  SetSettings("10.0.0.1", "gw.test", "px:3128", "bob", "s3cret", ROUTE_GATEWAY);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile),
            Broker("<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials><host>gw.test</host>"
                   "<ipaddress>10.0.0.1</ipaddress><proxy>px:3128</proxy><order>1</order>"));
  ExpectWrittenFileSound();
}

// It holds a password: for its owner alone.
TEST_F(GatewaySettingsTest, NewFileIsForItsOwnerAlone) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Wine keeps of an access list only what a file mode says; the list the "
                    "layer asks for is checked in win32_platform_test";
  }
  SetSettings("10.0.0.1", "gw.test", "px:3128", "bob", "s3cret", ROUTE_GATEWAY);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  // Only owner read and write: no group bits, stricter than the 0640 the owner test expects after
  // a save over an existing file.
  EXPECT_EQ(Permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(GatewaySettingsTest, SaveWritesThroughALinkToItsTarget) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Windows never follows a reparse point at the settings path";
  }
  machine_.WriteFile("agent/shared/broker.conf.xml", Broker("<host>old</host>"));
  // A relative link from the settings path to agent/shared. The save must change the target, leave
  // the link a link, and leave no temporary beside either.
  std::filesystem::create_symlink("../../shared/broker.conf.xml", machine_.Path(kSettingsFile));
  SetSettings("", "new", "", "", "", ROUTE_DYNAMIC);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(machine_.Path(kSettingsFile)));
  EXPECT_NE(machine_.ReadFile("agent/shared/broker.conf.xml").find("<host>new</host>"),
            std::string::npos);
  EXPECT_FALSE(machine_.Exists("agent/shared/broker.conf.xml.new"));
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.hostName, "new");
}

// A folder that allows no new file (for an ordinary user by its bits; for root, which they
// do not stop, and on Windows, where they mean nothing, through the system-call table)
// while the file itself is writable.
TEST_F(GatewaySettingsTest, ReadOnlyFolderSavesInPlace) {
  machine_.WriteFile(kSettingsFile, Broker("<host>old</host>"));
  const std::string folder = machine_.Path("agent/tbxroot/broker");
  SetSettings("", "new", "", "", "", ROUTE_DYNAMIC);
  using std::filesystem::perms;
  // Takes owner and group write off the folder so no temporary can be made beside the file. The
  // fault table covers root and Windows by refusing every file creation from the first one on.
  std::filesystem::permissions(folder, perms::owner_write | perms::group_write,
                               std::filesystem::perm_options::remove);
  int saved = -1;
  {
    SystemCallFaults refuse(FaultyCall::FileCreate,
                            {.nth = 1, .error = EACCES, .fromThenOn = true});
    saved = SaveGatewayConfig();
  }
  // Restored before the assertion, so an early return from a failed ASSERT does not leave the
  // folder without write permission.
  std::filesystem::permissions(folder, perms::owner_write, std::filesystem::perm_options::add);
  // 0 shows the save fell back to writing the existing file, which stayed writable.
  ASSERT_EQ(saved, 0);
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.hostName, "new");
  ExpectWrittenFileSound();
}

// A settings set with one unfit field, and the element name the trace line must carry.
struct UnfitValue {
  const char* element;
  const char* ip;
  const char* host;
  const char* proxy;
};

// A value that XML cannot carry is refused before anything is written: the agent would
// refuse the whole file.
TEST_F(GatewaySettingsTest, ValuesXmlCannotCarryAreRefusedAndTraced) {
  const std::string file = Broker("<host>old</host>");
  // Each case spoils one field with a control byte or with bytes that are not valid UTF-8.
  const UnfitValue cases[] = {
      {"host", "10.0.0.1", "gw\x01.test", "p:1"},
      {"host", "10.0.0.1", "gw\xC3.test", "p:1"},
      {"ipaddress", "10.0.0.\x1B", "gw.test", "p:1"},
      {"proxy", "10.0.0.1", "gw.test", "p\xFF:1"},
      {"proxy", "10.0.0.1", "gw.test", "\xED\xA0\x80:1"},
  };
  for (const UnfitValue& c : cases) {
    // The file and the trace log are reset for each case, so the trace holds only this case's line
    // and the file is compared against the original.
    machine_.WriteFile(kSettingsFile, file);
    machine_.WriteFile("trace.log", "");
    SetSettings(c.ip, c.host, c.proxy, "u", "p", ROUTE_GATEWAY);
    EXPECT_EQ(SaveGatewayConfig(), 1) << c.element;
    EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
    EXPECT_EQ(trace_.Lines(),
              std::vector<std::string>{std::string("SaveGatewayConfig() Not saved: the ") + c.element +
                                       " value holds a control character or is not UTF-8"});
  }
  // UTF-8 letters are fine, and the credentials travel as Base64 whatever they hold.
  SetSettings("10.0.0.1", "B\xC3\xBCro-gw", "p:1", "u\x01", "\xFF", ROUTE_GATEWAY);
  // A non-ASCII UTF-8 host is accepted, and a control byte in the user or a lone 0xFF as the
  // password passes because credentials are stored encoded; all three read back unchanged.
  ASSERT_EQ(SaveGatewayConfig(), 0);
  ExpectWrittenFileSound();
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.hostName, "B\xC3\xBCro-gw");
  EXPECT_STREQ(g_gatewaySettings.proxyUser, "u\x01");
  EXPECT_STREQ(g_gatewaySettings.proxyPassword, "\xFF");
}

// A settings file before a save of host "h2" with ROUTE_DIRECT and everything else empty, and the
// exact file expected after it.
struct SaveCase {
  std::string before;
  std::string after;
};

class GatewaySettingsSaveTest : public GatewaySettingsTest,
                                public testing::WithParamInterface<SaveCase> {};

TEST_P(GatewaySettingsSaveTest, ExistingContentIsEditedInPlace) {
  machine_.WriteFile(kSettingsFile, GetParam().before);
  // Empty fields are written as empty elements, and ROUTE_DIRECT as 2.
  SetSettings("", "h2", "", "", "", ROUTE_DIRECT);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), GetParam().after);
  ExpectWrittenFileSound();
}

// Missing elements go in front of the existing ones one at a time, in the order order, proxy,
// ipaddress, host, proxyCredentials. A file holding only host thus ends as proxyCredentials,
// ipaddress, proxy, order, host, and existing elements, even in upper case, change in place. The
// declaration, comment, attributes and an unknown element survive, single quotes become double,
// and a byte-order mark is kept. A root other than broker is left alone yet the save returns 0,
// and an unparsable file is replaced by a fresh one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewaySettingsSaveTest,
    testing::Values(
        SaveCase{Broker("<host>old</host>"),
                 Broker("<proxyCredentials>Og==</proxyCredentials><ipaddress/>"
                        "<proxy/><order>2</order><host>h2</host>")},
        SaveCase{"<?xml version=\"1.0\"?>\n<!-- kept -->\n<broker version=\"3\">\n"
                 "  <extra a='1'>keep &amp; me</extra>\n  <ORDER>0</ORDER>\n"
                 "  <proxy>p</proxy><ipaddress/><host>x</host><proxyCredentials>Og==</proxyCredentials>\n"
                 "</broker>\n",
                 "<?xml version=\"1.0\"?><!-- kept --><broker version=\"3\">"
                 "<extra a=\"1\">keep &amp; me</extra><ORDER>2</ORDER><proxy/><ipaddress/>"
                 "<host>h2</host><proxyCredentials>Og==</proxyCredentials>\n  \n  \n  \n</broker>"},
        SaveCase{std::string(kDeclaration) + "<other a='1'><host>x</host></other>",
                 std::string(kDeclaration) + "<other a=\"1\"><host>x</host></other>"},
        SaveCase{"\xEF\xBB\xBF" + Broker("<order>1</order>"),
                 "\xEF\xBB\xBF" + Broker("<proxyCredentials>Og==</proxyCredentials><host>h2</host>"
                                         "<ipaddress/><proxy/><order>2</order>")},
        SaveCase{Broker("<host>unterminated"),
                 Broker("<proxyCredentials>Og==</proxyCredentials><host>h2</host>"
                        "<ipaddress/><proxy/><order>2</order>")}),
    [](const auto& info) { return SettingsCaseName(info.index, info.param.before); });

TEST_F(GatewaySettingsTest, SavedTextsReadBackAsTheyWere) {
  // Every XML special character and a CR in the host, and colons in both the user and the
  // password.
  SetSettings("10.0.0.2", "a<b>&\"c'\r", "p:1", "u:x", "p&<>\"x", ROUTE_DYNAMIC);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  ExpectWrittenFileSound();
  g_gatewaySettings = GatewaySettings{};
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "10.0.0.2");
  EXPECT_STREQ(g_gatewaySettings.hostName, "a<b>&\"c'\n");  // CR is stored as a line feed
  EXPECT_STREQ(g_gatewaySettings.proxy, "p:1");
  EXPECT_STREQ(g_gatewaySettings.proxyUser, "u");  // the first colon separates the user
  // The part after the user's own colon therefore joins the password.
  EXPECT_STREQ(g_gatewaySettings.proxyPassword, "x:p&<>\"x");
}

TEST_F(GatewaySettingsTest, CredentialsThatDoNotFitLeaveTheStoredOnes) {
  // User, colon and password of 381 bytes need 509 bytes of Base64 and fit the 512-byte
  // buffer; 382 bytes need 513.
  const std::string user(255, 'u');
  // 125 fits, while 126 needs just over the buffer and 254 far more. Every save returns 0, but
  // credentials that do not fit leave the file's stored bob/s3cret pair in place.
  for (const std::size_t passwordLength : {125u, 126u, 254u}) {
    // Rewritten each round so that every length starts from the same stored credentials.
    machine_.WriteFile(kSettingsFile, Broker("<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials>"));
    const std::string password(passwordLength, 'p');
    SetSettings("", "", "", user.c_str(), password.c_str(), ROUTE_DYNAMIC);
    ASSERT_EQ(SaveGatewayConfig(), 0);
    ExpectWrittenFileSound();
    ReadGatewayConfig();
    const bool fits = passwordLength == 125u;
    EXPECT_STREQ(g_gatewaySettings.proxyUser, fits ? user.c_str() : "bob") << passwordLength;
    EXPECT_STREQ(g_gatewaySettings.proxyPassword, fits ? password.c_str() : "s3cret") << passwordLength;
  }
}

TEST_F(GatewaySettingsTest, FailedSavesLeaveTheOldFileWhole) {
  const std::string file = Broker("<host>old</host>");
  machine_.WriteFile(kSettingsFile, file);
  SetSettings("10.0.0.3", "new", "", "", "", ROUTE_GATEWAY);

  // Read-only for owner and group: the save returns 1 and the file stays unchanged.
  std::filesystem::permissions(machine_.Path(kSettingsFile), std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::group_read);
  EXPECT_EQ(SaveGatewayConfig(), 1);  // read-only
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
  std::filesystem::permissions(machine_.Path(kSettingsFile), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  // The file is writable again here, so only the blocked temporary can make this save fail.
  machine_.MakeFolder(std::string(kSettingsFile) + ".new/blocker");  // the temporary cannot be made
  EXPECT_EQ(SaveGatewayConfig(), 1);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
}

// A disk that fills half-way through the new contents, or a refused rename, leaves the
// old file whole and no temporary behind.
TEST_F(GatewaySettingsTest, FaultsDuringTheSaveLeaveTheOldFileWhole) {
  const std::string file = Broker("<host>old</host>");
  machine_.WriteFile(kSettingsFile, file);
  SetSettings("10.0.0.3", "new", "", "", "", ROUTE_GATEWAY);
  struct Case {
    const char* name;
    FaultyCall call;
    Fault fault;
  };
  // Full disk: the first write stores half its bytes and then fails with ENOSPC, as does every
  // later write. Rename refused: only the first rename fails, with EIO.
  for (const Case& c : {Case{"full disk", FaultyCall::FileWrite,
                             {.nth = 1, .error = ENOSPC, .halfFirst = true, .fromThenOn = true}},
                        Case{"rename refused", FaultyCall::Rename, {.nth = 1, .error = EIO}}}) {
    SCOPED_TRACE(c.name);
    {
      // The faults last only while this object lives; the checks after the block run with system
      // calls behaving normally.
      SystemCallFaults faults(c.call, c.fault);
      EXPECT_EQ(SaveGatewayConfig(), 1);
      // At least one faulted call proves the save reached the failing step rather than stopping
      // earlier.
      EXPECT_GE(faults.Calls(), 1);
    }
    EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
    EXPECT_FALSE(machine_.Exists(std::string(kSettingsFile) + ".new"));
  }
  EXPECT_EQ(SaveGatewayConfig(), 0);  // with the faults gone, the save goes through
  EXPECT_NE(machine_.ReadFile(kSettingsFile).find("<host>new</host>"), std::string::npos);
}

TEST_F(GatewaySettingsTest, MissingFolderMeansNothingIsWritten) {
  // Without the broker folder the save returns 1 and creates neither the folder nor the file.
  std::filesystem::remove_all(machine_.Path("agent/tbxroot/broker"));
  EXPECT_EQ(SaveGatewayConfig(), 1);
  EXPECT_FALSE(machine_.Exists(kSettingsFile));
}

}  // namespace

}  // namespace gw::gateway
