// The certificate request by upload to the core's upload handler.
#include "enrol/upload_request.h"

#include <string>

#include "enrol/soap_request.h"
#include "http/core_services.h"
#include "http/http_exchange.h"
#include "http/http_session.h"
#include "shell/trace_log.h"

namespace {

constexpr int kConnectWaitSeconds = 30;
// The wait for the whole answer, interim answers and their bodies included, so that a
// server that stops sending, or sends one byte at a time, cannot block the caller for
// longer.
constexpr int kAnswerWaitSeconds = 30;

// Only 100 is interim, and the body it may carry is read and dropped in small pieces; the
// final answer needs no body.
const ExchangeOptions kExchange = [] {
  ExchangeOptions options;
  options.lengthRule = LengthRule::LeadingNumber;
  options.maxBodyLength = kMaxWholeTextSize;
  options.interimRule = InterimRule::Continue100;
  options.answerWaitSeconds = kAnswerWaitSeconds;
  options.bodyWaitSeconds = kAnswerWaitSeconds;
  options.bodyPieceSize = 256;
  options.requestResultLine = "PostCertificate() request returned %d";
  options.writeResultLine = "PostCertificate() Write returned %d";
  options.answerLine = "PostCertificate() Response returned %d, status of %d";
  options.noLengthLine = "PostCertificate() Could not find content length";
  options.refusedLengthLine = "PostCertificate() Refused content length %s";
  options.bodyReadLine = "PostCertificate() Read returned %d, and length of %d";
  return options;
}();

}  // namespace

bool PostCertificate(const char* coreServer, const char* requestPath, const char* proxy) {
  const std::string url = std::string("http://") + coreServer + kUploadHandlerPath;
  TraceLog::Printf(3, "PostCertificate() posting cert to host %s, proxy %s", coreServer, proxy);

  InitSockets();
  CHTTPSession session;
  const int code = session.StartSession(coreServer, kConnectWaitSeconds, proxy, nullptr, nullptr);
  TraceLog::Printf(3, "PostCertificate() StartSession returned %d", code);
  if (code != HTTP_OK) return false;

  std::string body;
  if (!ReadRequestFile(requestPath, body)) {
    TraceLog::Printf(3, "PostCertificate() Failed to get cert request data");
    return false;
  }

  // The request line names the absolute URL once: through a proxy the session writes the
  // scheme and host in front of the path itself.
  const char* target = proxy[0] != '\0' ? kUploadHandlerPath : url.c_str();
  const std::string contentLength = std::to_string(body.size());
  const char* names[] = {"Content-Length", "Content-Type", nullptr};
  const char* values[] = {contentLength.c_str(), "text/xml", nullptr};
  if (SendExchangeRequest(session, target, names, values, body, kExchange) != HTTP_OK) return false;
  {
    const CHTTPSession::AnswerDeadline deadline(session, kAnswerWaitSeconds);
    if (!ReadExchangeAnswer(session, kExchange)) return false;
  }
  session.Close(0);
  return true;
}
