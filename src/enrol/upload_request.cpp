// The certificate request by upload to the core's upload handler.
#include "enrol/upload_request.h"

#include <string>

#include "enrol/soap_request.h"
#include "http/core_services.h"
#include "http/http_exchange.h"
#include "http/http_session.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr int kConnectWaitSeconds = 30;
// The wait for the whole answer, interim answers and their bodies included, so that a
// server that stops sending, or sends one byte at a time, cannot block the caller for
// longer.
constexpr int kAnswerWaitSeconds = 30;

// Only 100 is interim, and the body it may carry is read and dropped in small pieces; the
// final answer needs no body.
const http::ExchangeOptions kExchange = [] {
  http::ExchangeOptions options;
  options.lengthRule = http::LengthRule::LeadingNumber;
  options.maxBodyLength = kMaxWholeTextSize;
  options.interimRule = http::InterimRule::Continue100;
  options.answerWaitSeconds = kAnswerWaitSeconds;
  options.bodyWaitSeconds = kAnswerWaitSeconds;
  options.bodyPieceSize = 256;
  options.requestResultLine = [](int code) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostCertificate() request returned %d", code);
  };
  options.writeResultLine = [](int code) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostCertificate() Write returned %d", code);
  };
  options.answerLine = [](int code, int status) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "PostCertificate() Response returned %d, status of %d", code, status);
  };
  options.noLengthLine = "PostCertificate() Could not find content length";
  options.refusedLengthLine = [](const char* value) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostCertificate() Refused content length %s",
                            value);
  };
  options.bodyReadLine = [](int code, int count) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "PostCertificate() Read returned %d, and length of %d", code, count);
  };
  return options;
}();

}  // namespace

bool PostCertificate(const char* coreServer, const char* requestPath, const char* proxy) {
  const std::string url = std::string("http://") + coreServer + http::kUploadHandlerPath;
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "PostCertificate() posting cert to host %s, proxy %s", coreServer, proxy);

  http::InitSockets();
  http::CHTTPSession session;
  const int code = session.StartSession(coreServer, kConnectWaitSeconds, proxy, nullptr, nullptr);
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "PostCertificate() StartSession returned %d",
                          code);
  if (code != http::HTTP_OK) return false;

  std::string body;
  if (!ReadRequestFile(requestPath, body)) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "PostCertificate() Failed to get cert request data");
    return false;
  }

  // The request line names the absolute URL once: through a proxy the session writes the
  // scheme and host in front of the path itself.
  const char* target = proxy[0] != '\0' ? http::kUploadHandlerPath : url.c_str();
  const std::string contentLength = std::to_string(body.size());
  const char* names[] = {"Content-Length", "Content-Type", nullptr};
  const char* values[] = {contentLength.c_str(), "text/xml", nullptr};
  if (http::SendExchangeRequest(session, target, names, values, body, kExchange) != http::HTTP_OK)
    return false;
  {
    const http::CHTTPSession::AnswerDeadline deadline(session, kAnswerWaitSeconds);
    if (!http::ReadExchangeAnswer(session, kExchange)) return false;
  }
  session.Close(0);
  return true;
}

}  // namespace gw::enrol
