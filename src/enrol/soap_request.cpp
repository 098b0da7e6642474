// The certificate request by SOAP and the certificate file written from its answer.
#include "enrol/soap_request.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "enrol/get_certificate.h"
#include "http/base64.h"
#include "http/core_services.h"
#include "http/http_session.h"
#include "platform/files.h"
#include "platform/machine_root.h"
#include "platform/text.h"
#include "shell/trace_log.h"

namespace {

constexpr int kConnectWaitSeconds = 30;
// Each answer of the service may take this long; so may each piece of its body, so that a
// relay that stops sending midway cannot block the caller for ever.
constexpr int kAnswerWaitSeconds = 90;
constexpr unsigned kCredentialsSize = 512;

constexpr const char* kResultStartTag = "<RequestBrokerCertificateResult>";
constexpr const char* kResultEndTag = "</RequestBrokerCertificateResult>";


// The fixed text in front of the request file's content, ending in the start tag of
// "request".
std::string EnvelopeHead() {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
      "\t<soap:Body>\n"
      "\t\t<RequestBrokerCertificate xmlns=\"";
  head += kServiceNamespace;
  head += "\">\n\t\t\t<request>";
  return head;
}

// The fixed text after the content, beginning with the end tag of "request".
constexpr const char* kEnvelopeTail =
    "</request>\n"
    "\t\t</RequestBrokerCertificate>\n"
    "\t</soap:Body>\n"
    "</soap:Envelope>";

// Writes the certificate text to its file; the result of PostSoapRequest.
std::uint32_t WriteCertificate(const char* certificatePath, std::string_view certificate) {
  const std::unique_ptr<platform::File> file =
      platform::File::Open(certificatePath, platform::FileMode::CreateOrTruncate);
  if (!file) {
    TraceLog::Printf(3, "ReadSoapResponseToFile() Could not open cert file to write");
    return RESULT_NOT_RECEIVED;
  }
  // A failing close is an incomplete write as well.
  const bool written = file->Write(certificate);
  if (!file->Close() || !written) {
    TraceLog::Printf(3, "ReadSoapResponseToFile() Could not write out cert data");
    return RESULT_NOT_RECEIVED;
  }
  return kCertificateReceived;
}

}  // namespace

bool ReadRequestFile(const char* path, std::string& data) {
  std::string content;
  if (!platform::ReadWholeFile(path, static_cast<std::size_t>(kMaxWholeTextSize), content) ||
      content.empty()) {
    return false;
  }
  data = std::move(content);
  return true;
}

bool ParseContentLength(const char* text, long& length) {
  long value = 0;
  if (text != nullptr) {
    while (std::isspace(static_cast<unsigned char>(*text)) != 0) ++text;
    // A minus sign is not read past: a negative length gives an empty body.
    if (*text == '+') ++text;
    for (; *text >= '0' && *text <= '9'; ++text) {
      value = value * 10 + (*text - '0');
      if (value > kMaxWholeTextSize) return false;
    }
  }
  length = value;
  return true;
}

long GetSoapRequestData(const char* requestPath, std::string& body) {
  std::string request;
  if (!ReadRequestFile(requestPath, request)) return 0;
  // The request is embedded as text, so it ends at its first NUL.
  request.resize(std::strlen(request.c_str()));
  std::string envelope;
  try {
    envelope = EnvelopeHead() + request + kEnvelopeTail;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  body = std::move(envelope);
  return static_cast<long>(body.size());
}

std::uint32_t ReadSoapResponseToFile(CHTTPBase& session, const char* certificatePath) {
  std::uint32_t result = RESULT_NOT_RECEIVED;
  int status = 0;
  int code = HTTP_OK;
  bool lengthFound = false;
  // Interim answers without a length (such as 100) are followed by the real one.
  do {
    code = session.ReadResponse(&status, kAnswerWaitSeconds);
    if (code == HTTP_OK) {
      if (status >= 100 && status <= 202 && session.GetHeader("Content-Length") != nullptr) {
        lengthFound = true;
      }
      if (status == 401) result = RESULT_BAD_CREDENTIALS;
    }
  } while (code == HTTP_OK && status <= 202 && !lengthFound);
  if (code != HTTP_OK || status < 100 || status > 202) return result;

  const char* lengthText = session.GetHeader("Content-Length");
  long length = 0;
  if (!ParseContentLength(lengthText, length)) {
    TraceLog::Printf(3, "ReadSoapResponseToFile() Refused content length %s", lengthText);
    return result;
  }

  std::string body;
  try {
    body.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return result;
  }
  long received = 0;
  code = HTTP_OK;
  while (received < length && code == HTTP_OK) {
    int count = 0;
    code = session.Read(body.data() + received, static_cast<int>(length - received), &count,
                        kAnswerWaitSeconds);
    TraceLog::Printf(3, "ReadSoapResponseToFile() Read returned %d, and read %d bytes", code,
                     count);
    received += count;
  }
  if (code != HTTP_OK) return result;

  // The answer is text: it ends at its first NUL.
  const std::string_view text(body.c_str());
  const std::size_t start = platform::FindNoCase(text, kResultStartTag);
  if (start == std::string_view::npos) {
    TraceLog::Printf(3, "ReadSoapResponseToFile() Could not find Cert result");
    return result;
  }
  const std::size_t certificate = start + std::strlen(kResultStartTag);
  // The end tag is looked for after the start tag: one standing in front of it would
  // otherwise make the rest of the answer pass for the certificate.
  const std::size_t end = platform::FindNoCase(text, kResultEndTag, certificate);
  if (end == std::string_view::npos) {
    TraceLog::Printf(3, "ReadSoapResponseToFile() Could not find RequestBrokerCertificateResult");
    return result;
  }
  if (end == certificate) return result;
  return WriteCertificate(certificatePath, text.substr(certificate, end - certificate));
}

std::uint32_t PostSoapRequest(const char* coreServer, const char* requestPath,
                              const char* certificatePath, const char* user, const char* password) {
  const std::string url = std::string("http://") + coreServer + kCertificateServicePath;
  std::uint32_t result = RESULT_NOT_RECEIVED;
  TraceLog::Printf(3, "PostSoapRequest() Starting with host %s, user %s", coreServer,
                   user != nullptr ? user : "(null)");

  InitSockets();
  CHTTPSession session;
  const std::string relay = platform::RelayAddress();
  int code = session.StartSession(relay.c_str(), kConnectWaitSeconds, nullptr, nullptr, nullptr);
  TraceLog::Printf(3, "PostSoapRequest() StartSession returned %d", code);
  if (code != HTTP_OK) return result;

  std::string envelope;
  const long length = GetSoapRequestData(requestPath, envelope);
  if (length <= 0) {
    TraceLog::Printf(3, "PostSoapRequest() Could not get soap request data");
    session.Close(0);
    return result;
  }

  const std::string contentLength = std::to_string(length);
  const std::string soapAction = std::string(kServiceNamespace) + "RequestBrokerCertificate";
  std::string authorization;
  if (user != nullptr && password != nullptr) {
    char credentials[kCredentialsSize];
    if (MakeBasicCredentials(credentials, sizeof credentials, user, password) == 0) {
      authorization = std::string("Basic ") + credentials;
    }
  }
  const char* names[] = {"Host",
                         "Content-Length",
                         "Content-Type",
                         "SOAPAction",
                         authorization.empty() ? nullptr : "Authorization",
                         nullptr};
  const char* values[] = {coreServer,
                          contentLength.c_str(),
                          "text/xml",
                          soapAction.c_str(),
                          authorization.empty() ? nullptr : authorization.c_str(),
                          nullptr};

  code = session.SendRequest("POST", url.c_str(), names, values, nullptr);
  TraceLog::Printf(3, "PostSoapRequest() Request returned %d", code);
  if (code == HTTP_OK) {
    code = session.Write(envelope.data(), static_cast<int>(length), nullptr);
    TraceLog::Printf(3, "PostSoapRequest() Write returned %d", code);
    if (code == HTTP_OK) result = ReadSoapResponseToFile(session, certificatePath);
  }
  session.Close(0);
  return result;
}
