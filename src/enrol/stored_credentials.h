// The stored-credentials file an installation may leave in the gateway working folder for
// unattended certificate requests. It is written outside this program and only read here.
#pragma once

#include <string>

namespace gw::enrol {

// Name of the file below the agent folder.
inline constexpr const char* kStoredCredentialsFile = "tbxroot/broker/Gatewright.lng";

// Decodes the file's first line (Base64; the bytes at offsets 7, 23, 39, ... spell
// "user:password", the others are filler). Without a colon both outputs get the whole
// text; an unreadable file, or a first decoded byte of 0, gives two empty texts.
void ReadStoredCredentials(const char* path, std::string& user, std::string& password);

}  // namespace gw::enrol
