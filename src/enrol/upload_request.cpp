// The certificate request by upload to the core's upload handler.
#include "enrol/upload_request.h"

#include <algorithm>
#include <string>

#include "enrol/soap_request.h"
#include "gateway/gateway_settings.h"
#include "http/core_services.h"
#include "http/http_session.h"
#include "shell/trace_log.h"

namespace {

constexpr int kConnectWaitSeconds = 30;
// The wait for each answer, and for each piece of an interim answer's body, so that a
// server that stops sending cannot block the caller for ever.
constexpr int kAnswerWaitSeconds = 30;
constexpr long kDrainPieceSize = 256;

// Reads and drops the body of an interim answer; false when a read fails or its length
// is absurd.
bool DrainBody(CHTTPSession& session) {
  const char* lengthText = session.GetHeader("Content-Length");
  if (lengthText == nullptr) {
    TraceLog::Printf(3, "PostCertificate() Could not find content length");
    return true;
  }
  long remaining = 0;
  if (!ParseContentLength(lengthText, remaining)) {
    TraceLog::Printf(3, "PostCertificate() Refused content length %s", lengthText);
    return false;
  }
  char piece[kDrainPieceSize];
  while (remaining > 0) {
    int count = 0;
    const int code = session.Read(piece, static_cast<int>(std::min(remaining, kDrainPieceSize)),
                                  &count, kAnswerWaitSeconds);
    TraceLog::Printf(3, "PostCertificate() Read returned %d, and length of %d", code, count);
    if (code != HTTP_OK) return false;
    remaining -= count;
  }
  return true;
}

}  // namespace

bool PostCertificate(const char* coreServer, const char* requestPath) {
  const std::string url = std::string("http://") + coreServer + kUploadHandlerPath;
  const char* proxy = g_gatewaySettings.proxy;
  TraceLog::Printf(3, "PostCertificate() posting cert to host %s, proxy %s", coreServer, proxy);

  InitSockets();
  CHTTPSession session;
  int code = session.StartSession(coreServer, kConnectWaitSeconds, proxy, nullptr, nullptr);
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
  const long size = static_cast<long>(body.size());
  const std::string contentLength = std::to_string(size);
  const char* names[] = {"Content-Length", "Content-Type", nullptr};
  const char* values[] = {contentLength.c_str(), "text/xml", nullptr};
  code = session.SendRequest("POST", target, names, values, nullptr);
  TraceLog::Printf(3, "PostCertificate() request returned %d", code);
  if (code != HTTP_OK) return false;

  code = session.Write(body.data(), static_cast<int>(size), nullptr);
  TraceLog::Printf(3, "PostCertificate() Write returned %d", code);
  if (code != HTTP_OK) return false;

  for (;;) {
    int status = 0;
    code = session.ReadResponse(&status, kAnswerWaitSeconds);
    TraceLog::Printf(3, "PostCertificate() Response returned %d, status of %d", code, status);
    if (code != HTTP_OK) return false;
    if (status == 100) {
      if (!DrainBody(session)) return false;
      continue;
    }
    if (status >= 200 && status <= 202) {
      session.Close(0);
      return true;
    }
    return false;
  }
}
