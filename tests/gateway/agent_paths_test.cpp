// Tests of the agent folder, the gateway file paths, the core server's name and FileFinder.
#include "gateway/agent_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "support/fake_machine.h"

namespace {

using test_support::FakeMachine;

const char* const kHeader = "Windows Registry Editor Version 5.00\n\n";
const char* const kServiceKey = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n";

// A text as a quoted value of the registry file.
std::string RegString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Restores ProgramFiles after a test that set or removed it.
class ProgramFilesScope {
 public:
  explicit ProgramFilesScope(const char* value) {
    char saved[4096];
    if (platform::GetEnvironmentText("ProgramFiles", saved, sizeof saved)) saved_ = saved;
    platform::SetEnvironmentText("ProgramFiles", value);
  }
  ~ProgramFilesScope() {
    platform::SetEnvironmentText("ProgramFiles", saved_ ? saved_->c_str() : nullptr);
  }

 private:
  std::optional<std::string> saved_;
};

struct FolderCase {
  const char* name;
  const char* imagePathLine;  // the ImagePath line of the registry file; null: no service
  const char* programFiles;   // null: unset
  unsigned size;
  int result;
  const char* folder;  // "~" is replaced by the machine root
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class GetAgentFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(GetAgentFolderTest, ReducesServiceCommandToFolder) {
  const FolderCase& c = GetParam();
  FakeMachine machine;
  ProgramFilesScope programFiles(c.programFiles);
  std::string registry = kHeader;
  if (c.imagePathLine != nullptr) registry += std::string(kServiceKey) + c.imagePathLine + "\n";
  machine.WriteRegistry(registry);

  std::vector<char> buffer(c.size + 1, 'x');  // one guard byte past the size given
  EXPECT_EQ(GetAgentFolder(buffer.data(), c.size), c.result);
  std::string expected = c.folder;
  if (expected.starts_with("~")) expected.replace(0, 1, machine.Root());
  if (c.size >= 2) {  // a smaller buffer is refused untouched
    EXPECT_EQ(std::string(buffer.data()), expected);
  }
  EXPECT_EQ(buffer[c.size], 'x');
}

const std::string kQuoted =
    "\"ImagePath\"=" +
    RegString("\"C:\\Program Files\\Corvane\\Shared Files\\agentsvc.exe\" /service");
const std::string kQuotedUnix =
    "\"ImagePath\"=" + RegString("\"/opt/corvane/agent/agentsvc\" --service");
const std::string kUnquoted = "\"ImagePath\"=" + RegString("C:\\Agent\\agentsvc.exe /x");
const std::string kBlankInside = "\"ImagePath\"=" + RegString("C:\\Program Files\\Agent\\svc.exe");
const std::string kSlashes = "\"ImagePath\"=" + RegString("/srv/agent/bin/agentsvc -f");
const std::string kBackslashLast = "\"ImagePath\"=" + RegString("C:\\agent/bin\\svc.exe");
const std::string kSlashLast = "\"ImagePath\"=" + RegString("C:\\agent\\bin/svc.exe");
const std::string kBare = "\"ImagePath\"=" + RegString("agentsvc");
const std::string kUnclosed = "\"ImagePath\"=" + RegString("\"/srv/agent/svc --x");
const std::string kBinary = "\"ImagePath\"=hex:2f,73,72,76,2f,61";  // "/srv/a", no NUL
const std::string kLong = "\"ImagePath\"=" + RegString("/" + std::string(300, 'a') + "/svc");

INSTANTIATE_TEST_SUITE_P(
    Cases, GetAgentFolderTest,
    ::testing::Values(
        FolderCase{"QuotedWithArguments", kQuoted.c_str(), nullptr, 260, 0,
                   "C:\\Program Files\\Corvane\\Shared Files\\"},
        FolderCase{"QuotedUnixPath", kQuotedUnix.c_str(), nullptr, 260, 0, "/opt/corvane/agent/"},
        FolderCase{"UnquotedWithArgument", kUnquoted.c_str(), nullptr, 260, 0, "C:\\Agent\\"},
        FolderCase{"UnquotedCutAtBlank", kBlankInside.c_str(), nullptr, 260, 0, "C:\\"},
        FolderCase{"ForwardSlashes", kSlashes.c_str(), nullptr, 260, 0, "/srv/agent/bin/"},
        FolderCase{"BackslashAfterSlash", kBackslashLast.c_str(), nullptr, 260, 0,
                   "C:\\agent/bin\\"},
        FolderCase{"SlashAfterBackslash", kSlashLast.c_str(), nullptr, 260, 0, "C:\\agent\\bin/"},
        FolderCase{"BareProgramName", kBare.c_str(), nullptr, 260, 0, "agentsvc"},
        FolderCase{"QuoteNeverClosed", kUnclosed.c_str(), nullptr, 260, 0, "/srv/agent/"},
        FolderCase{"ValueWithoutNul", kBinary.c_str(), nullptr, 260, 0, "/srv/"},
        FolderCase{"NoService", nullptr, nullptr, 260, 0, "~opt/Corvane/Shared Files/"},
        FolderCase{"NoServiceWithProgramFiles", nullptr, "/pf", 260, 0,
                   "/pf/Corvane/Shared Files/"},
        FolderCase{"ValueTooLongUsesDefault", kLong.c_str(), nullptr, 260, 0,
                   "~opt/Corvane/Shared Files/"},
        FolderCase{"DefaultTooLongFails", nullptr, nullptr, 20, 1, ""},
        FolderCase{"DefaultExactlyFits", nullptr, "/p", 25, 0, "/p/Corvane/Shared Files/"},
        FolderCase{"DefaultOneTooLongFails", nullptr, "/p", 24, 1, ""},
        FolderCase{"BufferTooSmall", kQuotedUnix.c_str(), nullptr, 1, 1, "untouched"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetAgentFolderTest, NullBufferFails) { EXPECT_EQ(GetAgentFolder(nullptr, 260), 1); }

// An agent installed at <root>/agent/ as the service registration says.
void InstallAgent(const FakeMachine& machine) {
  machine.WriteRegistry(std::string(kHeader) + kServiceKey + "\"ImagePath\"=" +
                        RegString("\"" + machine.Path("agent/agentsvc") + "\" --service") + "\n");
}

struct BrokerCase {
  const char* name;
  std::vector<std::string> folders;  // below the agent folder, made before the call
  bool brokerAfter;                  // "tbxroot/broker" exists after the call
};

void PrintTo(const BrokerCase& c, std::ostream* out) { *out << c.name; }

class BrokerFilePathsTest : public ::testing::TestWithParam<BrokerCase> {};

TEST_P(BrokerFilePathsTest, NamesFilesAndMakesBrokerFolder) {
  FakeMachine machine;
  for (const std::string& folder : GetParam().folders) machine.MakeFolder("agent/" + folder);
  const std::string agent = machine.Path("agent/");
  char cert[260] = "stale", key[260] = "stale";
  GetBrokerFilePaths(agent.c_str(), cert, key);
  EXPECT_EQ(std::string(cert), agent + "tbxroot/broker/broker.crt");
  EXPECT_EQ(std::string(key), agent + "tbxroot/broker/broker.key");
  EXPECT_EQ(platform::IsFolder((agent + "tbxroot/broker").c_str()), GetParam().brokerAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokerFilePathsTest,
    ::testing::Values(BrokerCase{"CreatesBrokerBelowTbxroot", {"tbxroot"}, true},
                      BrokerCase{"KeepsExistingBroker", {"tbxroot/broker"}, true},
                      BrokerCase{"NoTbxrootNoBroker", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrokerFilePathsTest, PathsThatDoNotFitStayEmpty) {
  FakeMachine machine;
  const std::string agent = "/" + std::string(240, 'a') + "/";
  char cert[260] = "stale", key[260] = "stale";
  GetBrokerFilePaths(agent.c_str(), cert, key);
  EXPECT_STREQ(cert, "");
  EXPECT_STREQ(key, "");
}

struct PresenceCase {
  const char* name;
  bool cert;
  bool key;
  bool present;
};

void PrintTo(const PresenceCase& c, std::ostream* out) { *out << c.name; }

class ClientCertificatePresentTest : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(ClientCertificatePresentTest, NeedsBothFiles) {
  FakeMachine machine;
  InstallAgent(machine);
  machine.MakeFolder("agent/tbxroot/broker");
  if (GetParam().cert) machine.WriteFile("agent/tbxroot/broker/broker.crt", "cert");
  if (GetParam().key) machine.WriteFile("agent/tbxroot/broker/broker.key", "key");
  EXPECT_EQ(ClientCertificatePresent(), GetParam().present);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientCertificatePresentTest,
                         ::testing::Values(PresenceCase{"Both", true, true, true},
                                           PresenceCase{"CertificateOnly", true, false, false},
                                           PresenceCase{"KeyOnly", false, true, false},
                                           PresenceCase{"Neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CoreServerCase {
  const char* name;
  const char* registry;  // after the header
  unsigned size;
  int result;
  const char* value;
};

void PrintTo(const CoreServerCase& c, std::ostream* out) { *out << c.name; }

class GetCoreServerNameTest : public ::testing::TestWithParam<CoreServerCase> {};

TEST_P(GetCoreServerNameTest, ReadsCoreServerValue) {
  const CoreServerCase& c = GetParam();
  FakeMachine machine;
  machine.WriteRegistry(std::string(kHeader) + c.registry);
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "stale");
  EXPECT_EQ(GetCoreServerName(buffer, c.size), c.result);
  EXPECT_STREQ(buffer, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetCoreServerNameTest,
    ::testing::Values(CoreServerCase{"Present",
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
                                     "\"CoreServer\"=\"core.example.test\"\n",
                                     256, 0, "core.example.test"},
                      CoreServerCase{"KeyNamesIgnoreCase",
                                     "[HKEY_LOCAL_MACHINE\\software\\marlo\\corvane\\cvwm]\n"
                                     "\"coreserver\"=\"core.example.test\"\n",
                                     256, 0, "core.example.test"},
                      CoreServerCase{"Missing", "", 256, 1, ""},
                      CoreServerCase{"DoesNotFit",
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
                                     "\"CoreServer\"=\"core.example.test\"\n",
                                     17, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class FileFinderTest : public ::testing::Test {
 protected:
  // Files below <root>/certs with last-write times in seconds.
  void MakeFiles(const std::vector<std::pair<std::string, int>>& files) {
    for (const auto& [name, seconds] : files) {
      machine_.WriteFile("certs/" + name, name);
      ASSERT_TRUE(platform::SetLastWriteTime(machine_.Path("certs/" + name).c_str(),
                                             std::int64_t{seconds} * 1000000000));
    }
  }

  std::vector<std::string> All(FileFinder& finder, const std::string& folder, const char* pattern) {
    std::vector<std::string> found;
    char path[260];
    for (int r = finder.FindFirst(folder.c_str(), pattern, path); r == 0;
         r = finder.FindNext(path)) {
      found.push_back(path);
    }
    EXPECT_STREQ(path, "");
    return found;
  }

  FakeMachine machine_;
};

TEST_F(FileFinderTest, OldestFirstAsFullPaths) {
  MakeFiles({{"c.0", 300}, {"a.0", 200}, {"b.0", 100}, {"skip.pem", 50}});
  FileFinder finder;
  const std::string certs = machine_.Path("certs");
  EXPECT_EQ(All(finder, certs, "*.0"),
            (std::vector<std::string>{certs + "/b.0", certs + "/a.0", certs + "/c.0"}));
}

TEST_F(FileFinderTest, NamesOnlyWithSeparatorsOnBothSides) {
  MakeFiles({{"x.0", 20}, {"y.0", 10}});
  FileFinder finder;
  finder.SetNamesOnly(true);
  EXPECT_EQ(All(finder, machine_.Path("certs/"), "/*.0"), (std::vector<std::string>{"y.0", "x.0"}));
}

TEST_F(FileFinderTest, PatternLosesOneLeadingSeparator) {
  MakeFiles({{"x.0", 20}, {"y.0", 10}});
  struct Case {
    const char* folder;  // below the root
    const char* pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"certs", "*.0", {"y.0", "x.0"}},
      {"certs/", "/*.0", {"y.0", "x.0"}},
      {"certs", "\\*.0", {"y.0", "x.0"}},
      {"certs", "//*.0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.pattern);
    FileFinder finder;
    finder.SetNamesOnly(true);
    EXPECT_EQ(All(finder, machine_.Path(c.folder), c.pattern), c.names);
  }
}

// A path cut at the caller's 260 bytes would name some other file: such an entry is
// passed over when full paths are handed out, and handed out as a bare name.
TEST_F(FileFinderTest, PathsTooLongForTheBufferArePassedOver) {
  const std::string longName = std::string(230, 'n') + ".0";
  MakeFiles({{"a.0", 1}, {longName, 2}, {"c.0", 3}});
  const std::string certs = machine_.Path("certs");
  ASSERT_GT((certs + "/" + longName).size(), 259u);
  FileFinder finder;
  EXPECT_EQ(All(finder, certs, "*.0"),
            (std::vector<std::string>{certs + "/a.0", certs + "/c.0"}));
  finder.SetNamesOnly(true);
  EXPECT_EQ(All(finder, certs, "*.0"), (std::vector<std::string>{"a.0", longName, "c.0"}));
}

TEST_F(FileFinderTest, EqualTimesKeepListingOrder) {
  MakeFiles({{"p.0", 5}, {"q.0", 5}, {"r.0", 5}, {"s.0", 1}});
  std::vector<platform::FolderEntry> listed;
  ASSERT_TRUE(platform::ListFolder(machine_.Path("certs/").c_str(), "*.0", listed));
  std::vector<std::string> expected = {"s.0"};
  for (const auto& entry : listed) {
    if (entry.name != "s.0") expected.push_back(entry.name);
  }
  FileFinder finder;
  finder.SetNamesOnly(true);
  EXPECT_EQ(All(finder, machine_.Path("certs"), "*.0"), expected);
}

TEST_F(FileFinderTest, NothingMatches) {
  MakeFiles({{"only.pem", 1}});
  FileFinder finder;
  char path[260] = "stale";
  EXPECT_EQ(finder.FindFirst(machine_.Path("certs").c_str(), "*.0", path), 1);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(finder.FindFirst(machine_.Path("absent").c_str(), "*.0", path), 1);
  EXPECT_EQ(finder.FindNext(path), 1);
}

TEST_F(FileFinderTest, CloseEndsTheListing) {
  MakeFiles({{"a.0", 1}, {"b.0", 2}});
  FileFinder finder;
  char path[260];
  ASSERT_EQ(finder.FindFirst(machine_.Path("certs").c_str(), "*.0", path), 0);
  finder.Close();
  EXPECT_EQ(finder.FindNext(path), 1);
}

}  // namespace
