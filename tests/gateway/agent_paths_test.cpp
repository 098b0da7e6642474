// Tests of the agent folder, the gateway file paths and the core server's name.
#include "gateway/agent_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/path.h"
#include "support/fake_machine.h"

namespace gw::gateway {

namespace {

using test_support::FakeMachine;

// The header the registry text needs before any key; every test prepends it.
const char* const kHeader = "Windows Registry Editor Version 5.00\n\n";
// The service key under which GetAgentFolder finds ImagePath.
const char* const kServiceKey = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n";

// A text as a quoted value of the registry file.
std::string RegString(const std::string& text) {
  // Backslashes and quotes are escaped with a backslash, so C:\A becomes "C:\\A" in the registry
  // text.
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
  // Keeps the old value only if it could be read into 4096 bytes. A null value unsets the
  // variable, as the null rows need.
  explicit ProgramFilesScope(const char* value) {
    char saved[4096];
    if (platform::GetEnvironmentText("ProgramFiles", saved, sizeof saved)) saved_ = saved;
    platform::SetEnvironmentText("ProgramFiles", value);
  }
  ~ProgramFilesScope() {
    // Restores the saved value, or unsets the variable when none was saved.
    platform::SetEnvironmentText("ProgramFiles", saved_ ? saved_->c_str() : nullptr);
  }

 private:
  std::optional<std::string> saved_;
};

struct FolderCase {
  const char* name;
  const char* imagePathLine;  // the ImagePath line of the registry file; null: no service
  const char* programFiles;   // null: unset
  // The size handed to GetAgentFolder, which may be less than the real buffer.
  unsigned size;
  // 0 means a folder was written; 1 means the call failed.
  int result;
  const char* folder;  // "~" is replaced by the machine root
};

// Lets failure messages show the row name instead of the struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class GetAgentFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(GetAgentFolderTest, ReducesServiceCommandToFolder) {
  const FolderCase& c = GetParam();
  FakeMachine machine;
  ProgramFilesScope programFiles(c.programFiles);
  std::string registry = kHeader;
  // Without an image path line, the registry holds the header only, so no service key exists.
  if (c.imagePathLine != nullptr) registry += std::string(kServiceKey) + c.imagePathLine + "\n";
  machine.WriteRegistry(registry);

  // The byte at index size must still be 'x' afterwards, which proves nothing is written past the
  // size given.
  std::vector<char> buffer(c.size + 1, 'x');  // one guard byte past the size given
  EXPECT_EQ(GetAgentFolder(buffer.data(), c.size), c.result);
  std::string expected = c.folder;
  if (expected.starts_with("~")) expected.replace(0, 1, machine.Root());
  // Below size 2 the buffer stays all 'x' with no NUL, so reading it as a C string would run off
  // the end.
  if (c.size >= 2) {  // a smaller buffer is refused untouched
    EXPECT_EQ(std::string(buffer.data()), expected);
  }
  EXPECT_EQ(buffer[c.size], 'x');
}

// A quoted program path followed by arguments; the folder is taken from inside the quotes.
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
// A value that is too long: 300 'a' characters in the folder name, which row
// ValueTooLongUsesDefault expects to be ignored in favour of the default.
const std::string kLong = "\"ImagePath\"=" + RegString("/" + std::string(300, 'a') + "/svc");

// An unquoted path is cut at its first blank, so "C:\Program Files\..." gives "C:\". The folder
// ends at the last slash or backslash, whichever comes later. With no separator the whole name is
// returned. With no service, ProgramFiles or the machine root supplies the default. Under "/p" the
// default is 24 characters, so it needs size 25 for its NUL and fails at 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetAgentFolderTest,
    ::testing::Values(
        FolderCase{"QuotedWithArguments", kQuoted.c_str(), nullptr, platform::kPathSize, 0,
                   "C:\\Program Files\\Corvane\\Shared Files\\"},
        FolderCase{"QuotedUnixPath", kQuotedUnix.c_str(), nullptr, platform::kPathSize, 0,
                   "/opt/corvane/agent/"},
        FolderCase{"UnquotedWithArgument", kUnquoted.c_str(), nullptr, platform::kPathSize, 0,
                   "C:\\Agent\\"},
        FolderCase{"UnquotedCutAtBlank", kBlankInside.c_str(), nullptr, platform::kPathSize, 0,
                   "C:\\"},
        FolderCase{"ForwardSlashes", kSlashes.c_str(), nullptr, platform::kPathSize, 0,
                   "/srv/agent/bin/"},
        FolderCase{"BackslashAfterSlash", kBackslashLast.c_str(), nullptr, platform::kPathSize, 0,
                   "C:\\agent/bin\\"},
        FolderCase{"SlashAfterBackslash", kSlashLast.c_str(), nullptr, platform::kPathSize, 0,
                   "C:\\agent\\bin/"},
        FolderCase{"BareProgramName", kBare.c_str(), nullptr, platform::kPathSize, 0, "agentsvc"},
        FolderCase{"QuoteNeverClosed", kUnclosed.c_str(), nullptr, platform::kPathSize, 0,
                   "/srv/agent/"},
        FolderCase{"ValueWithoutNul", kBinary.c_str(), nullptr, platform::kPathSize, 0, "/srv/"},
        FolderCase{"NoService", nullptr, nullptr, platform::kPathSize, 0,
                   "~opt/Corvane/Shared Files/"},
        FolderCase{"NoServiceWithProgramFiles", nullptr, "/pf", platform::kPathSize, 0,
                   "/pf/Corvane/Shared Files/"},
        FolderCase{"ValueTooLongUsesDefault", kLong.c_str(), nullptr, platform::kPathSize, 0,
                   "~opt/Corvane/Shared Files/"},
        FolderCase{"DefaultTooLongFails", nullptr, nullptr, 20, 1, ""},
        FolderCase{"DefaultExactlyFits", nullptr, "/p", 25, 0, "/p/Corvane/Shared Files/"},
        FolderCase{"DefaultOneTooLongFails", nullptr, "/p", 24, 1, ""},
        FolderCase{"BufferTooSmall", kQuotedUnix.c_str(), nullptr, 1, 1, "untouched"}),
    [](const auto& info) { return std::string(info.param.name); });

// A null buffer is refused with 1 even when the size is ample.
TEST(GetAgentFolderTest, NullBufferFails) {
  EXPECT_EQ(GetAgentFolder(nullptr, platform::kPathSize), 1);
}

// An agent installed at <root>/agent/ as the service registration says.
void InstallAgent(const FakeMachine& machine) {
  // Registers the service with a quoted path to the machine's agent/agentsvc, so the agent folder
  // resolves to agent/ under the root.
  machine.WriteRegistry(std::string(kHeader) + kServiceKey + "\"ImagePath\"=" +
                        RegString("\"" + machine.Path("agent/agentsvc") + "\" --service") + "\n");
}

struct BrokerCase {
  const char* name;
  // Relative to agent/; a "tbxroot/broker" entry is created along with tbxroot itself.
  std::vector<std::string> folders;  // below the agent folder, made before the call
  bool brokerAfter;                  // "tbxroot/broker" exists after the call
};

void PrintTo(const BrokerCase& c, std::ostream* out) { *out << c.name; }

class BrokerFilePathsTest : public ::testing::TestWithParam<BrokerCase> {};

TEST_P(BrokerFilePathsTest, NamesFilesAndMakesBrokerFolder) {
  FakeMachine machine;
  // The folders must exist before the call, since the rows show broker is made only when tbxroot
  // is already there.
  for (const std::string& folder : GetParam().folders) machine.MakeFolder("agent/" + folder);
  const std::string agent = machine.Path("agent/");
  // Both outputs start as "stale", so the checks show they are overwritten.
  char cert[platform::kPathSize] = "stale", key[platform::kPathSize] = "stale";
  GetBrokerFilePaths(agent.c_str(), cert, key);
  EXPECT_EQ(std::string(cert), agent + "tbxroot/broker/broker.crt");
  EXPECT_EQ(std::string(key), agent + "tbxroot/broker/broker.key");
  // Broker is created below an existing tbxroot or kept if present, and never created when tbxroot
  // is missing.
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
  // The folder is 242 characters; adding the 25-character "tbxroot/broker/broker.crt" gives 267
  // for the certificate path.
  const std::string agent = "/" + std::string(240, 'a') + "/";
  char cert[platform::kPathSize] = "stale", key[platform::kPathSize] = "stale";
  GetBrokerFilePaths(agent.c_str(), cert, key);
  EXPECT_STREQ(cert, "");
  // A path that does not fit leaves an empty string, not "stale" and not a cut path.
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
  // ClientCertificatePresent finds the files through the service's image path, so the agent must
  // be registered first.
  InstallAgent(machine);
  // The broker folder must exist before the files can be written into it.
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
  // Prefilled with "stale", so rows expecting "" show the output is cleared on failure.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "stale");
  // The size passed may be smaller than the real 256 bytes, which is how DoesNotFit is made.
  EXPECT_EQ(GetCoreServerName(buffer, c.size), c.result);
  EXPECT_STREQ(buffer, c.value);
}

// Key and value names match regardless of case. "core.example.test" is 17 characters, so size 17
// leaves no room for the NUL; the call fails and leaves "".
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

}  // namespace

}  // namespace gw::gateway
