// The results of a certificate retrieval, shared by the procedure and the two ways of
// submitting a request, and their description in words.
#pragma once

#include <cstdint>

namespace gw::enrol {

// The certificate file is there; the SOAP request was refused with status 401; the key
// pair or request could not be made or written; no submission succeeded or the
// certificate did not arrive in time.
enum CertificateResult : std::uint32_t {
  kCertificateReceived = 0,
  RESULT_BAD_CREDENTIALS = 5,
  RESULT_REQUEST_FAILED = 0x800B0108,
  RESULT_NOT_RECEIVED = 0x8010002D,
};

// What `result` means, in words; a value outside the list is "an unknown result".
const char* DescribeCertificateResult(std::uint32_t result);

}  // namespace gw::enrol
