// What the certificate-request tests share: an agent laid out in a fake machine (service
// registration, core server name, inventory id, folders) and stored credentials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "enrol/get_certificate.h"
#include "support/fake_machine.h"

namespace gw::enrol {

struct AgentLayout {
  std::optional<std::string> coreServer;  // the registry's "CoreServer"; none when empty
  bool inventoryId = true;                // a "UniqueID" in the registry
};

// The agent folder of LayOutAgent, relative to the machine root, with a trailing '/'.
inline constexpr const char* kAgentFolder = "opt/agent/";
// The gateway working folder below it.
inline constexpr const char* kBrokerFolderOfAgent = "opt/agent/tbxroot/broker/";

// The user the stand-in core server accepts, for stored credentials.
inline constexpr const char* kUser = "operator";
inline constexpr const char* kPassword = "s3cret";

// The gateway files below the machine root.
inline const std::string kCsr = std::string(kBrokerFolderOfAgent) + "broker.csr";
inline const std::string kKey = std::string(kBrokerFolderOfAgent) + "broker.key";
inline const std::string kCrt = std::string(kBrokerFolderOfAgent) + "broker.crt";
inline const std::string kLng = std::string(kBrokerFolderOfAgent) + "Gatewright.lng";

// The folder of the program's trace log (the registry's "LogPath"), relative to the root.
inline constexpr const char* kLogFolder = "log";

// Writes the registry and the agent's folders (tbxroot/broker and tbxroot/certs), and
// sends the trace log of programs run in the machine to kLogFolder.
void LayOutAgent(const test_support::FakeMachine& machine, const AgentLayout& layout);

// An inspection for GetCertificate's context that takes any certificate that arrives as
// issued for the new key, as the real core's would be (a scripted stand-in such as
// "ISSUED" cannot be): a check that matches, with fingerprint "AB:CD", subject "O=device",
// issuer "O=core" and expiry "2027-12-13 11:00:00 UTC".
CertificateInspection ArrivedCertificatesAsIssued();

// The Base64 text of a stored-credentials file whose bytes 7, 23, 39, ... spell `text`
// and whose other bytes are filler; `firstByte` is byte 0.
std::string StoredCredentialsText(std::string_view text, unsigned char firstByte = 'F');

}  // namespace gw::enrol
