// What the certificate-request tests share: an agent laid out in a fake machine (service
// registration, core server name, inventory id, folders) and stored credentials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/fake_machine.h"

namespace enrol_test {

struct AgentLayout {
  std::optional<std::string> coreServer;  // the registry's "CoreServer"; none when empty
  bool inventoryId = true;                // a "UniqueID" in the registry
};

// The agent folder of LayOutAgent, relative to the machine root, with a trailing '/'.
inline constexpr const char* kAgentFolder = "opt/agent/";
// The gateway working folder below it.
inline constexpr const char* kBrokerFolderOfAgent = "opt/agent/tbxroot/broker/";

// The folder of the program's trace log (the registry's "LogPath"), relative to the root.
inline constexpr const char* kLogFolder = "log";

// Writes the registry and the agent's folders (tbxroot/broker and tbxroot/certs), and
// sends the trace log of programs run in the machine to kLogFolder.
void LayOutAgent(const test_support::FakeMachine& machine, const AgentLayout& layout);

// The Base64 text of a stored-credentials file whose bytes 7, 23, 39, ... spell `text`
// and whose other bytes are filler; `firstByte` is byte 0.
std::string StoredCredentialsText(std::string_view text, unsigned char firstByte = 'F');

}  // namespace enrol_test
