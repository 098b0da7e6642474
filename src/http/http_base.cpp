// CHTTPBase defaults, the raising of diagnostic events, socket start-up and hard close.
#include "http/event_parameters.h"
#include "http/http_session.h"

namespace {

// The process-wide receiver of events that have no session callback. Read without a
// lock: it is set before sessions run.
HttpEventCallback g_processCallback = nullptr;
void* g_processCallbackContext = nullptr;

}  // namespace

CHTTPBase::~CHTTPBase() = default;

int CHTTPBase::StartSessionEx(const char*, const char*, int, const char*, const char*,
                              const char*) {
  RaiseHttpEvent<HttpEvent::StartSessionExNotImplemented>(this);
  return HTTP_NOT_IMPLEMENTED;
}

void CHTTPBase::SetEventCallback(HttpEventCallback callback, void* context) {
  callback_ = callback;
  callbackContext_ = context;
}

void RaiseEvent(CHTTPBase* session, int level, const char* identifier, int reserved, ...) {
  HttpEventCallback callback = g_processCallback;
  void* context = g_processCallbackContext;
  if (session != nullptr && session->callback_ != nullptr) {
    callback = session->callback_;
    context = session->callbackContext_;
  }
  if (callback == nullptr) return;
  va_list parameters;
  va_start(parameters, reserved);
  callback(context, level, identifier, reserved, parameters);
  va_end(parameters);
}

void SetProcessEventCallback(HttpEventCallback callback, void* context) {
  g_processCallback = callback;
  g_processCallbackContext = context;
}

// The platform's sockets need no start-up, so this cannot fail; the failure event stays
// part of the interface for a platform that has one.
int InitSockets() { return HTTP_OK; }

void HardCloseSocket(platform::SocketHandle socket, int linger) {
  if (linger != 0) platform::SetLingerReset(socket);
  platform::ShutdownBoth(socket);
  platform::CloseSocketHandle(socket);
}
