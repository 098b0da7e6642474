// The certificate request by SOAP: the request file wrapped in a "RequestBrokerCertificate"
// call to the core's certificate service through the local gateway relay, with the user's
// credentials as Basic authorisation; the certificate text of the answer becomes the client
// certificate file.
#pragma once

#include <cstdint>
#include <string>

namespace gw::http {
class CHTTPBase;
}  // namespace gw::http

namespace gw::enrol {

// Largest file or answer body held in memory whole: requests and certificates are a few
// kilobytes, so anything near this bound is garbage or hostile.
inline constexpr long kMaxWholeTextSize = 64L * 1024 * 1024;

// Posts the request file to the certificate service of `coreServer` through the relay and
// writes the certificate of the answer to `certificatePath`. Returns 0 when the certificate
// was written, 5 when the service refused the credentials (status 401), else 0x8010002D.
// `user` and `password` may be null: the request then carries no authorisation.
std::uint32_t PostSoapRequest(const char* coreServer, const char* requestPath,
                              const char* certificatePath, const char* user, const char* password);

// The envelope around the request file's text (up to its first NUL) into `body`; returns
// its length, or 0 (body untouched) when the request file could not be read.
long GetSoapRequestData(const char* requestPath, std::string& body);

// The whole request file into `data`; false (data untouched) when it cannot be read, is
// empty, or is larger than kMaxWholeTextSize.
bool ReadRequestFile(const char* path, std::string& data);

// Reads the answer of a posted certificate request and writes its certificate text,
// unchanged, to `certificatePath`. Returns 0, 5 (status 401) or 0x8010002D.
std::uint32_t ReadSoapResponseToFile(http::CHTTPBase& session, const char* certificatePath);

}  // namespace gw::enrol
