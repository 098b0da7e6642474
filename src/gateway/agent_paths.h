// The agent's installation folder, the fixed gateway files below it, and the core
// server's name.
#pragma once

namespace gw::gateway {

// Relative paths below the agent folder.
inline constexpr const char* kBrokerFolder = "tbxroot/broker/";
inline constexpr const char* kBrokerConfigFile = "tbxroot/broker/broker.conf.xml";
inline constexpr const char* kBrokerCertName = "broker.crt";
inline constexpr const char* kBrokerKeyFile = "tbxroot/broker/broker.key";
inline constexpr const char* kBrokerRequestFile = "tbxroot/broker/broker.csr";
inline constexpr const char* kTrustedCertFolder = "tbxroot/certs/";

// 0 and the folder with its trailing separator in `buffer`, or 1.
int GetAgentFolder(char* buffer, unsigned size);

// certPath and keyPath receive the client certificate and key paths (path buffers);
// creates agentFolder + "tbxroot/broker/" when missing (one level).
void GetBrokerFilePaths(const char* agentFolder, char* certPath, char* keyPath);

// True when both the client certificate and its key exist.
bool ClientCertificatePresent();

// 0 when the core server's name was read into `buffer`, else 1.
int GetCoreServerName(char* buffer, unsigned size);

}  // namespace gw::gateway
