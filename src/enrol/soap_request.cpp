// The certificate request by SOAP and the certificate file written from its answer.
#include "enrol/soap_request.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "enrol/certificate_result.h"
#include "http/base64.h"
#include "http/core_services.h"
#include "http/http_exchange.h"
#include "http/http_session.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/machine_root.h"
#include "platform/text.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr int kConnectWaitSeconds = 30;
// The whole answer of the service, interim answers and the body included, may take this
// long, so that a relay that stops sending midway, or sends one byte at a time, cannot
// block the caller for longer.
constexpr int kAnswerWaitSeconds = 90;
constexpr unsigned kCredentialsSize = 512;
constexpr unsigned kCertificateFileMode = 0644;

constexpr const char* kResultStartTag = "<RequestBrokerCertificateResult>";
constexpr const char* kResultEndTag = "</RequestBrokerCertificateResult>";

// Answers up to 202 without a length are interim; 401 refuses the credentials; every piece
// of the body is traced.
const http::ExchangeOptions kExchange = [] {
  http::ExchangeOptions options;
  options.lengthRule = http::LengthRule::LeadingNumber;
  options.maxBodyLength = kMaxWholeTextSize;
  options.interimRule = http::InterimRule::UntilLength;
  options.answerWaitSeconds = kAnswerWaitSeconds;
  options.bodyWaitSeconds = kAnswerWaitSeconds;
  options.requestResultLine = [](int code) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostSoapRequest() Request returned %d", code);
  };
  options.writeResultLine = [](int code) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostSoapRequest() Write returned %d", code);
  };
  options.refusedLengthLine = [](const char* value) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "ReadSoapResponseToFile() Refused content length %s", value);
  };
  options.bodyReadLine = [](int code, int count) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "ReadSoapResponseToFile() Read returned %d, and read %d bytes", code,
                            count);
  };
  return options;
}();

// The fixed text in front of the request file's content, ending in the start tag of
// "request".
std::string EnvelopeHead() {
  return http::SoapRequestHead("RequestBrokerCertificate") + "\t\t\t<request>";
}

// The fixed text after the content, beginning with the end tag of "request".
constexpr const char* kEnvelopeTail =
    "</request>\n"
    "\t\t</RequestBrokerCertificate>\n"
    "\t</soap:Body>\n"
    "</soap:Envelope>";

// Writes the certificate text to its file, which appears whole or not at all (a full disk
// leaves no empty certificate); the result of PostSoapRequest.
std::uint32_t WriteCertificate(const char* certificatePath, std::string_view certificate) {
  const std::unique_ptr<platform::PendingFile> file =
      platform::PendingFile::Create(certificatePath, kCertificateFileMode);
  if (!file) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "ReadSoapResponseToFile() Could not open cert file to write");
    return RESULT_NOT_RECEIVED;
  }
  if (!file->Write(certificate) || !file->Commit()) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "ReadSoapResponseToFile() Could not write out cert data");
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

std::uint32_t ReadSoapResponseToFile(http::CHTTPBase& session, const char* certificatePath) {
  bool unauthorized = false;
  const bool answered = http::ReadExchangeAnswer(session, kExchange, &unauthorized);
  const std::uint32_t result = unauthorized ? RESULT_BAD_CREDENTIALS : RESULT_NOT_RECEIVED;
  std::string body;
  if (!answered || !http::ReadExchangeBody(session, kExchange, body)) return result;

  // The answer is text: it ends at its first NUL.
  const std::string_view text(body.c_str());
  const http::TaggedText cut = http::CutBetweenTags(text, kResultStartTag, kResultEndTag);
  if (!cut.openFound) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "ReadSoapResponseToFile() Could not find Cert result");
    return result;
  }
  if (!cut.closeFound) {
    shell::TraceLog::Printf(
        shell::LOG_STAMPED_LINE,
        "ReadSoapResponseToFile() Could not find RequestBrokerCertificateResult");
    return result;
  }
  if (cut.end == cut.start) return result;
  return WriteCertificate(certificatePath, text.substr(cut.start, cut.end - cut.start));
}

std::uint32_t PostSoapRequest(const char* coreServer, const char* requestPath,
                              const char* certificatePath, const char* user, const char* password) {
  const std::string url = std::string("http://") + coreServer + http::kCertificateServicePath;
  std::uint32_t result = RESULT_NOT_RECEIVED;
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "PostSoapRequest() Starting with host %s, user %s", coreServer,
                          user != nullptr ? user : "(null)");

  http::InitSockets();
  http::CHTTPSession session;
  const std::string relay = platform::RelayAddress();
  int code = session.StartSession(relay.c_str(), kConnectWaitSeconds, nullptr, nullptr, nullptr);
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostSoapRequest() StartSession returned %d",
                          code);
  if (code != http::HTTP_OK) return result;

  std::string envelope;
  const long length = GetSoapRequestData(requestPath, envelope);
  if (length <= 0) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "PostSoapRequest() Could not get soap request data");
    session.Close(0);
    return result;
  }

  const std::string contentLength = std::to_string(length);
  const std::string soapAction = std::string(http::kServiceNamespace) + "RequestBrokerCertificate";
  std::string authorization;
  if (user != nullptr && password != nullptr) {
    char credentials[kCredentialsSize];
    if (http::MakeBasicCredentials(credentials, sizeof credentials, user, password) == 0) {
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

  if (http::SendExchangeRequest(session, url.c_str(), names, values, envelope, kExchange) ==
      http::HTTP_OK) {
    const http::CHTTPSession::AnswerDeadline deadline(session, kAnswerWaitSeconds);
    result = ReadSoapResponseToFile(session, certificatePath);
  }
  session.Close(0);
  return result;
}

}  // namespace gw::enrol
