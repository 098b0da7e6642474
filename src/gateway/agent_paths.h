// The agent's installation folder, the fixed gateway files below it, the core server's
// name, and FileFinder, the folder listing sorted oldest first.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// Relative paths below the agent folder.
inline constexpr const char* kBrokerFolder = "tbxroot/broker/";
inline constexpr const char* kBrokerConfigFile = "tbxroot/broker/broker.conf.xml";
inline constexpr const char* kBrokerCertName = "broker.crt";
inline constexpr const char* kBrokerKeyFile = "tbxroot/broker/broker.key";
inline constexpr const char* kBrokerRequestFile = "tbxroot/broker/broker.csr";
inline constexpr const char* kTrustedCertFolder = "tbxroot/certs/";

// 0 and the folder with its trailing separator in `buffer`, or 1.
int GetAgentFolder(char* buffer, unsigned size);

// certPath and keyPath receive the client certificate and key paths (260-byte buffers);
// creates agentFolder + "tbxroot/broker/" when missing (one level).
void GetBrokerFilePaths(const char* agentFolder, char* certPath, char* keyPath);

// True when both the client certificate and its key exist.
bool ClientCertificatePresent();

// 0 when the core server's name was read into `buffer`, else 1.
int GetCoreServerName(char* buffer, unsigned size);

class FileFinder {
 public:
  // 0 and the first path (or name) in `path` (260 bytes), or 1 when nothing matches.
  int FindFirst(const char* folder, const char* pattern, char* path);
  // 0 and the next one, or 1 at the end.
  int FindNext(char* path);
  void Close();
  void SetNamesOnly(bool namesOnly);

 private:
  struct Entry {
    platform::FolderEntry data;
    std::string fullPath;
  };
  std::string folder_;
  std::vector<Entry> entries_;
  size_t position_ = 0;
  bool namesOnly_ = false;
};
