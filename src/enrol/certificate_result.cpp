// The description in words of each certificate retrieval result.
#include "enrol/certificate_result.h"

namespace gw::enrol {

const char* DescribeCertificateResult(std::uint32_t result) {
  switch (result) {
    case kCertificateReceived:
      return "the client certificate arrived";
    case RESULT_BAD_CREDENTIALS:
      return "the core refused the user name or password";
    case RESULT_REQUEST_FAILED:
      return "the key pair or request could not be made";
    case RESULT_NOT_RECEIVED:
      return "no certificate was received";
    default:
      return "an unknown result";
  }
}

}  // namespace gw::enrol
