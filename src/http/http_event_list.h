// Every diagnostic event the HTTP client raises: identifier, level and parameter names, in
// one list that the raising code reads and the shipped-catalog test walks.
#pragma once

// HTTP_EVENT(name, level, catalogued, identifier, parameter names...). Level 0 is progress,
// 1 an error. A catalogued event has a text in the "internal.httpbase" catalog of every
// language; the two plain entry lines have none.
#define HTTP_EVENT_LIST(HTTP_EVENT)                                                          \
  HTTP_EVENT(StartSessionCalled, 0, false, "CHTTPSession::StartSession calling StartSessionEx") \
  HTTP_EVENT(StartSessionExEntered, 0, false, "Top of CHTTPSession::StartSessionEx")         \
  HTTP_EVENT(StartSession, 0, true, "internal.httpbase.http.startsession", "host", "proxy",  \
             "proxyuser")                                                                    \
  HTTP_EVENT(ProxyPort, 1, true, "internal.httpbase.http.proxyport", "proxy")                \
  HTTP_EVENT(ProxyAuthBuffer, 1, true, "internal.httpbase.http.proxyauthbuf", "proxy")       \
  HTTP_EVENT(EmptyHost, 1, true, "internal.httpbase.http.emptyhost", "connectTo")            \
  HTTP_EVENT(UnusableAddress, 1, true, "internal.httpbase.https.emptyhost", "ipAddressToUse") \
  HTTP_EVENT(NoResolution, 1, true, "internal.httpbase.http.noresolution", "connectTo",      \
             "addr")                                                                         \
  HTTP_EVENT(SocketCreateError, 1, true, "internal.httpbase.http.sockcreateerr", "errno")    \
  /* Socket time-outs are never applied here, so this one is not raised. */                  \
  HTTP_EVENT(SocketTimeoutError, 1, true, "internal.httpbase.https.socktimeouterr", "errno") \
  HTTP_EVENT(ConnectAddress, 0, true, "internal.httpbase.http.connectaddr", "addr")          \
  HTTP_EVENT(ConnectFailed, 1, true, "internal.httpbase.http.connectfailed", "errno", "addr") \
  HTTP_EVENT(WriteError, 1, true, "internal.httpbase.http.writeerror", "error")              \
  HTTP_EVENT(ReadError, 1, true, "internal.httpbase.http.readerror", "error")                \
  HTTP_EVENT(Request, 0, true, "internal.httpbase.http.request", "verb", "path")             \
  HTTP_EVENT(RequestOverflow, 1, true, "internal.httpbase.http.bufoverflow", "where")        \
  HTTP_EVENT(RequestEndOverflow, 1, true, "internal.httpbase.https.bufoverflow", "where")    \
  HTTP_EVENT(Response, 0, true, "internal.httpbase.http.response")                           \
  HTTP_EVENT(ResponseFailed, 1, true, "internal.httpbase.http.responsefailed", "sessionrc")  \
  HTTP_EVENT(BadStatus, 1, true, "internal.httpbase.http.badstatus", "status")               \
  HTTP_EVENT(ResponseHeader, 1, true, "internal.httpbase.http.responseheader", "sessionrc")  \
  HTTP_EVENT(NoColon, 1, true, "internal.httpbase.http.nocolon", "header")                   \
  HTTP_EVENT(EmptyHeader, 1, true, "internal.httpbase.http.emptyheader")                     \
  HTTP_EVENT(HeadBufferFull, 1, true, "internal.httpbase.http.headbuffull")                  \
  HTTP_EVENT(ResponseFinished, 0, true, "internal.httpbase.http.responsefinished", "status", \
             "desc")                                                                         \
  /* Raised by a platform whose sockets need a start-up that can fail; this one has none. */ \
  HTTP_EVENT(BaseFailed, 1, true, "internal.httpbase.http.basefailed")                       \
  HTTP_EVENT(StartSessionExNotImplemented, 0, true,                                          \
             "internal.httpbase.http.startsessionex.notimplemented")

namespace gw::http {

enum class HttpEvent {
#define HTTP_EVENT(name, ...) name,
  HTTP_EVENT_LIST(HTTP_EVENT)
#undef HTTP_EVENT
};

inline constexpr int kMaxHttpEventParameters = 3;

struct HttpEventEntry {
  const char* identifier;
  int level;
  bool catalogued;
  const char* parameters[kMaxHttpEventParameters];

  constexpr int ParameterCount() const {
    int count = 0;
    while (count < kMaxHttpEventParameters && parameters[count] != nullptr) ++count;
    return count;
  }
};

inline constexpr HttpEventEntry kHttpEvents[] = {
#define HTTP_EVENT(name, level, catalogued, identifier, ...) \
  {identifier, level, catalogued, {__VA_ARGS__}},
    HTTP_EVENT_LIST(HTTP_EVENT)
#undef HTTP_EVENT
};

constexpr const HttpEventEntry& HttpEventOf(HttpEvent event) {
  return kHttpEvents[static_cast<int>(event)];
}

}  // namespace gw::http
