// The gateway address carried in the "[CVFW]" section of the agent's certificate files:
// the client certificate first, then the trusted certificates, oldest first.
#pragma once

#include <string>
#include <string_view>

namespace gw::gateway {

// 0 when an address was found (ipAddress and hostName hold it), else 1 with both empty.
// agentFolder ends in a separator. Creates "tbxroot/broker/" when it is missing.
int FindGatewayInCertificates(const char* agentFolder, std::string& ipAddress,
                              std::string& hostName);

// 0 when the file has the section (whatever keys it holds), 1 when it cannot be read or
// has none. Files larger than 4 MB are treated as unreadable.
int ReadCertificateSection(const char* path, std::string& ipAddress, std::string& hostName);

// 0 and `value` when `key` starts a line of `text` and has a non-empty value after its
// "=", else 1. Key matching ignores ASCII case and accepts longer keys with that prefix.
int FindKeyValue(std::string_view text, std::string_view key, std::string& value);

}  // namespace gw::gateway
