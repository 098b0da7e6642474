// The agent folder, the gateway file paths and the core server's name.
#include "gateway/agent_paths.h"

#include <cstring>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/registry_text.h"

namespace gw::gateway {

namespace {

// Read under LocalMachine; the ImagePath value of this key is the agent service's command line.
constexpr const char* kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\TBX8";
constexpr const char* kCoreServerKey = "SOFTWARE\\Marlo\\Corvane\\CVWM";
// The fallback when the service entry is not found, expanded by ExpandEnvironmentText and already
// ending in a separator like a reduced folder.
constexpr const char* kDefaultAgentFolder = "%ProgramFiles%/Corvane/Shared Files/";

// Reduces the agent service's command line to the folder of its program, keeping the
// trailing separator.
void ReduceToFolder(char* commandLine) {
  // A quoted program is cut at its closing quote and shifted left over the opening one. For
  // example, "\"C:\\A B\\agent.exe\" -x" becomes "C:\\A B\\agent.exe". An unquoted one ends at its
  // first blank.
  if (commandLine[0] == '"') {
    char* closing = std::strchr(commandLine + 1, '"');
    if (closing != nullptr) *closing = '\0';
    std::memmove(commandLine, commandLine + 1, std::strlen(commandLine + 1) + 1);
  } else if (char* blank = std::strchr(commandLine, ' '); blank != nullptr) {
    *blank = '\0';
  }
  char* backslash = std::strrchr(commandLine, '\\');
  char* slash = std::strrchr(commandLine, '/');
  char* last = backslash;
  // Whichever separator kind comes last wins. The text after it is cut and the separator kept;
  // with no separator the text stays whole.
  if (slash != nullptr && (last == nullptr || slash > last)) last = slash;
  if (last != nullptr) last[1] = '\0';
}

}  // namespace

int GetAgentFolder(char* buffer, unsigned size) {
  // A buffer under two bytes is refused before anything is written to it.
  if (buffer == nullptr || size < 2) return 1;
  buffer[0] = '\0';
  if (platform::ReadRegistryText(platform::RegistryHive::LocalMachine, kServiceKey, "ImagePath",
                                 buffer, size)) {
    ReduceToFolder(buffer);
    return 0;
  }
  // Reached only when the registry read fails, so the service entry always wins over the default.
  if (!platform::ExpandEnvironmentText(kDefaultAgentFolder, buffer, size)) {
    buffer[0] = '\0';
    return 1;
  }
  return 0;
}

void GetBrokerFilePaths(const char* agentFolder, char* certPath, char* keyPath) {
  // Outputs are cleared first so every early return leaves them empty.
  if (certPath != nullptr) certPath[0] = '\0';
  if (keyPath != nullptr) keyPath[0] = '\0';
  if (agentFolder == nullptr || certPath == nullptr || keyPath == nullptr) return;

  // A path that does not fit stays empty (the joiner leaves it untouched), since a cut one
  // would name some other file.
  char brokerFolder[platform::kPathSize];
  // A nonzero result means the broker folder did not fit.
  if (platform::CombinePath(brokerFolder, sizeof brokerFolder, agentFolder, kBrokerFolder, '/')) {
    return;
  }
  platform::CombinePath(certPath, platform::kPathSize, brokerFolder, kBrokerCertName, '/');
  // The key path is joined to the agent folder, since kBrokerKeyFile already contains the broker
  // folder.
  platform::CombinePath(keyPath, platform::kPathSize, agentFolder, kBrokerKeyFile, '/');
  if (!platform::IsFolder(brokerFolder)) platform::CreateFolder(brokerFolder);
}

// This goes through GetBrokerFilePaths, so calling it may create the broker folder.
bool ClientCertificatePresent() {
  char agentFolder[platform::kPathSize] = {};
  GetAgentFolder(agentFolder, sizeof agentFolder);
  char certPath[platform::kPathSize];
  char keyPath[platform::kPathSize];
  GetBrokerFilePaths(agentFolder, certPath, keyPath);
  // The empty-path tests come first so an unfitting path is never checked for existence.
  return certPath[0] != '\0' && keyPath[0] != '\0' && platform::PathExists(certPath) &&
         platform::PathExists(keyPath);
}

int GetCoreServerName(char* buffer, unsigned size) {
  return platform::ReadRegistryText(platform::RegistryHive::LocalMachine, kCoreServerKey,
                                    "CoreServer", buffer, size)
             ? 0
             : 1;
}

}  // namespace gw::gateway
