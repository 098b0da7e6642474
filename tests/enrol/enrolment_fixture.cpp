// The certificate-request tests' shared fixture: an agent laid out in a fake machine.
#include "enrolment_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "enrol/get_certificate.h"
#include "http/base64.h"

namespace gw::enrol {

CertificateInspection ArrivedCertificatesAsIssued() {
  return [](const char*, const char*, const char*) {
    CertificateCheck check;
    check.verdict = CertificateVerdict::Matches;
    check.keyMatches = true;
    check.fingerprint = "AB:CD";
    check.subject = "O=device";
    check.issuer = "O=core";
    check.notAfter = "2027-12-13 11:00:00 UTC";
    return check;
  };
}

void LayOutAgent(const test_support::FakeMachine& machine, const AgentLayout& layout) {
  std::string registry = "Windows Registry Editor Version 5.00\r\n\r\n";
  registry += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\r\n";
  registry +=
      "\"ImagePath\"=\"\\\"" + machine.Path(kAgentFolder) + "agentsvc\\\" --service\"\r\n\r\n";
  registry += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]\r\n";
  registry += "\"LogPath\"=\"" + machine.Path(kLogFolder) + "\"\r\n\r\n";
  if (layout.coreServer) {
    registry += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\r\n";
    registry += "\"CoreServer\"=\"" + *layout.coreServer + "\"\r\n\r\n";
  }
  if (layout.inventoryId) {
    registry += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]\r\n";
    registry += "\"UniqueID\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff\r\n";
  }
  machine.WriteRegistry(registry);
  machine.MakeFolder(kLogFolder);
  machine.MakeFolder(kBrokerFolderOfAgent);
  machine.MakeFolder(std::string(kAgentFolder) + "tbxroot/certs");
}

std::string StoredCredentialsText(std::string_view text, unsigned char firstByte) {
  constexpr std::size_t kFirst = 7;
  constexpr std::size_t kStride = 16;
  // Ends right after the last text byte, so that no filler byte lands on a text offset.
  std::vector<unsigned char> bytes(kFirst + kStride * text.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>('a' + i % 26);
  bytes[0] = firstByte;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[kFirst + kStride * i] = static_cast<unsigned char>(text[i]);
  }
  std::string encoded(4 * (bytes.size() / 3 + 1) + 1, '\0');
  EXPECT_EQ(http::Base64Encode(encoded.data(), static_cast<unsigned>(encoded.size()), bytes.data(),
                               static_cast<unsigned>(bytes.size())),
            0);
  encoded.resize(encoded.find('\0'));
  return encoded;
}

}  // namespace gw::enrol
