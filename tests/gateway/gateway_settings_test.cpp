// Tests of loading and saving the gateway settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../xml/xml_test_util.h"
#include "gateway/gateway_settings.h"
#include "shell/trace_log.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr const char* kSettingsFile = "agent/tbxroot/broker/broker.conf.xml";

// A fake machine whose agent service is registered at <root>/agent/.
class GatewaySettingsTest : public testing::Test {
 protected:
  GatewaySettingsTest() {
    machine_.WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n"
        "\"ImagePath\"=\"\\\"" + machine_.Path("agent/agentsvc") + "\\\" --service\"\n");
    machine_.MakeFolder("agent/tbxroot/broker");
    g_gatewaySettings = GatewaySettings{};
  }

  void SetSettings(const char* ip, const char* host, const char* proxy, const char* user,
                   const char* password, ConnectionRoute route) {
    GatewaySettings& s = g_gatewaySettings;
    std::snprintf(s.ipAddress, sizeof s.ipAddress, "%s", ip);
    std::snprintf(s.hostName, sizeof s.hostName, "%s", host);
    std::snprintf(s.proxy, sizeof s.proxy, "%s", proxy);
    std::snprintf(s.proxyUser, sizeof s.proxyUser, "%s", user);
    std::snprintf(s.proxyPassword, sizeof s.proxyPassword, "%s", password);
    s.route = route;
  }

  // Every file the settings code writes must be well-formed XML and private to its owner.
  void ExpectWrittenFileSound() {
    const auto lint = xml_test::RunXmllint(machine_.Path(kSettingsFile));
    EXPECT_EQ(lint.status, 0) << lint.output;
    const auto permissions = std::filesystem::status(machine_.Path(kSettingsFile)).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(machine_.Exists(std::string(kSettingsFile) + ".new"));
  }

  test_support::FakeMachine machine_;
};

struct ReadCase {
  std::string file;
  const char* ip;
  const char* host;
  const char* proxy;
  const char* user;
  const char* password;
  ConnectionRoute route;
};

std::string Broker(const std::string& content) {
  return std::string(kDeclaration) + "<broker>" + content + "</broker>";
}

std::string Order(const char* text) { return Broker("<order>" + std::string(text) + "</order>"); }

class GatewaySettingsReadTest : public GatewaySettingsTest,
                                public testing::WithParamInterface<ReadCase> {};

TEST_P(GatewaySettingsReadTest, FieldsComeFromTheFile) {
  const ReadCase& c = GetParam();
  machine_.WriteFile(kSettingsFile, c.file);
  SetSettings("old", "old", "old", "old", "old", ROUTE_DIRECT);
  ReadGatewayConfig();
  const GatewaySettings& s = g_gatewaySettings;
  EXPECT_STREQ(s.ipAddress, c.ip);
  EXPECT_STREQ(s.hostName, c.host);
  EXPECT_STREQ(s.proxy, c.proxy);
  EXPECT_STREQ(s.proxyUser, c.user);
  EXPECT_STREQ(s.proxyPassword, c.password);
  EXPECT_EQ(s.route, c.route);
}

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
        ReadCase{Broker("<host>h</host>").substr(0, 70), "", "", "", "", "", ROUTE_DYNAMIC}));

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
  std::ifstream log(TraceLog::Process().GetPath());
  int count = 0;
  for (std::string line; std::getline(log, line);) count += line.ends_with(text) ? 1 : 0;
  return count;
}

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
  const int before = CountTraceLines("No Broker Configured");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "");
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
  EXPECT_EQ(CountTraceLines("No Broker Configured"), before + 1);
}

TEST_F(GatewaySettingsTest, NoAgentFolderIsLoggedAndNothingIsSaved) {
  machine_.WriteRegistry("Windows Registry Editor Version 5.00\n");  // no service entry
  const std::string tooLong(300, 'p');  // the default folder no longer fits
  test_support::ScopedEnvironment programFiles("ProgramFiles", tooLong.c_str());
  const int before = CountTraceLines("Cannot find tbx8 folder");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "");
  EXPECT_EQ(CountTraceLines("Cannot find tbx8 folder"), before + 1);
  EXPECT_EQ(SaveGatewayConfig(), 1);
}

TEST_F(GatewaySettingsTest, AddressInTheFileSkipsTheCertificates) {
  machine_.WriteFile(kSettingsFile, Broker("<ipaddress>10.1.1.1</ipaddress>"));
  machine_.WriteFile("agent/tbxroot/broker/broker.crt", "[CVFW]\nBrokerIP=10.4.4.4\nBrokerHost=c\n");
  LoadGatewaySettings();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "10.1.1.1");
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
}

TEST_F(GatewaySettingsTest, NewFileHoldsTheElementsInReverseOrder) {
  SetSettings("10.0.0.1", "gw.test", "px:3128", "bob", "s3cret", ROUTE_GATEWAY);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile),
            Broker("<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials><host>gw.test</host>"
                   "<ipaddress>10.0.0.1</ipaddress><proxy>px:3128</proxy><order>1</order>"));
  ExpectWrittenFileSound();
}

struct SaveCase {
  std::string before;
  std::string after;
};

class GatewaySettingsSaveTest : public GatewaySettingsTest,
                                public testing::WithParamInterface<SaveCase> {};

TEST_P(GatewaySettingsSaveTest, ExistingContentIsEditedInPlace) {
  machine_.WriteFile(kSettingsFile, GetParam().before);
  SetSettings("", "h2", "", "", "", ROUTE_DIRECT);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), GetParam().after);
  ExpectWrittenFileSound();
}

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
                        "<ipaddress/><proxy/><order>2</order>")}));

TEST_F(GatewaySettingsTest, SavedTextsReadBackAsTheyWere) {
  SetSettings("10.0.0.2", "a<b>&\"c'\r", "p:1", "u:x", "p&<>\"x", ROUTE_DYNAMIC);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  ExpectWrittenFileSound();
  g_gatewaySettings = GatewaySettings{};
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.ipAddress, "10.0.0.2");
  EXPECT_STREQ(g_gatewaySettings.hostName, "a<b>&\"c'\n");  // CR is stored as a line feed
  EXPECT_STREQ(g_gatewaySettings.proxy, "p:1");
  EXPECT_STREQ(g_gatewaySettings.proxyUser, "u");  // the first colon separates the user
  EXPECT_STREQ(g_gatewaySettings.proxyPassword, "x:p&<>\"x");
}

TEST_F(GatewaySettingsTest, CredentialsThatDoNotFitLeaveTheStoredOnes) {
  machine_.WriteFile(kSettingsFile, Broker("<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials>"));
  const std::string longText(255, 'x');
  SetSettings("", "", "", longText.c_str(), longText.c_str(), ROUTE_DYNAMIC);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  ExpectWrittenFileSound();
  ReadGatewayConfig();
  EXPECT_STREQ(g_gatewaySettings.proxyUser, "bob");
  EXPECT_STREQ(g_gatewaySettings.proxyPassword, "s3cret");
}

TEST_F(GatewaySettingsTest, FailedSavesLeaveTheOldFileWhole) {
  const std::string file = Broker("<host>old</host>");
  machine_.WriteFile(kSettingsFile, file);
  SetSettings("10.0.0.3", "new", "", "", "", ROUTE_GATEWAY);

  std::filesystem::permissions(machine_.Path(kSettingsFile), std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::group_read);
  EXPECT_EQ(SaveGatewayConfig(), 1);  // read-only
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
  std::filesystem::permissions(machine_.Path(kSettingsFile), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  machine_.MakeFolder(std::string(kSettingsFile) + ".new/blocker");  // the temporary cannot be made
  EXPECT_EQ(SaveGatewayConfig(), 1);
  EXPECT_EQ(machine_.ReadFile(kSettingsFile), file);
}

TEST_F(GatewaySettingsTest, MissingFolderMeansNothingIsWritten) {
  std::filesystem::remove_all(machine_.Path("agent/tbxroot/broker"));
  EXPECT_EQ(SaveGatewayConfig(), 1);
  EXPECT_FALSE(machine_.Exists(kSettingsFile));
}

}  // namespace
