// The "[CVFW]" section of a certificate file, read from a file and looked up in text.
#include <string>

#include "fuzz_support.h"
#include "gateway/certificate_gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static fuzz_support::MemoryFile certificate;
  certificate.Set(bytes);
  std::string ip = "x";
  std::string host = "y";
  if (gw::gateway::ReadCertificateSection(certificate.Path().c_str(), ip, host) != 0) {
    FUZZ_CHECK(ip.empty() && host.empty());
  }
  for (const char* key : {"IPAddress", "HostName", "", "="}) {
    std::string value = "z";
    if (gw::gateway::FindKeyValue(bytes, key, value) == 0) {
      FUZZ_CHECK(!value.empty() && value.size() <= size);
    }
  }
  return 0;
}
