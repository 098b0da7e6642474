// The HTTP client: one blocking HTTP/1.1 connection over plain TCP, optionally through a
// proxy with Basic credentials, reporting every step as a diagnostic event.
//
// Usual sequence: InitSockets(); StartSession(host, 30, proxy, user, password);
// SendRequest(verb, path, names, values, null); Write(body); ReadResponse(&status, wait)
// (repeated for interim answers); GetHeader("Content-Length"); Read(body); Close(0).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/format_check.h"
#include "platform/socket.h"

namespace gw::http {

// Result codes of every session operation.
enum HttpResult : int {
  HTTP_OK = 0,
  HTTP_NO_DATA = 1,           // Read: nothing arrived within the wait
  HTTP_BAD_ARGUMENT = 2,      // bad argument, host or proxy text; overflow
  HTTP_SOCKET_ERROR = 3,      // socket, connect, send, wait or receive failed
  HTTP_CLOSED = 4,            // Read: the peer closed the connection
  HTTP_MALFORMED = 5,         // malformed status line or header line
  HTTP_NOT_RESOLVED = 6,      // host name could not be resolved
  HTTP_BAD_ADDRESS = 17,      // ipAddressToUse is not a usable address
  HTTP_NOT_IMPLEMENTED = 18,  // StartSessionEx of the base class
};

// Event levels.
inline constexpr int HTTP_EVENT_PROGRESS = 0;
inline constexpr int HTTP_EVENT_ERROR = 1;

// Receiver of diagnostic events: the context it was installed with, the level, the
// identifier, a reserved number (always 0), then name/value pairs of texts, name first,
// ended by a null name. The texts live only for the call: copy what you keep.
using HttpEventCallback = void (*)(void* context, int level, const char* identifier,
                                   int reserved, va_list parameters);

class CHTTPBase {
 public:
  CHTTPBase() = default;
  CHTTPBase(const CHTTPBase&) = delete;
  CHTTPBase& operator=(const CHTTPBase&) = delete;

  // The virtual operations, in their fixed order.
  virtual ~CHTTPBase();
  virtual int StartSession(const char* host, int waitSeconds, const char* proxy,
                           const char* proxyUser, const char* proxyPassword) = 0;
  // Base: raises "internal.httpbase.http.startsessionex.notimplemented" and returns 18.
  virtual int StartSessionEx(const char* host, const char* ipAddressToUse, int waitSeconds,
                             const char* proxy, const char* proxyUser,
                             const char* proxyPassword);
  virtual bool IsConnected() = 0;
  virtual int Close(int keepOpen) = 0;
  virtual int Write(const void* buffer, int length, int* sent) = 0;
  virtual int Read(void* buffer, int size, int* received, int waitSeconds) = 0;
  virtual int ReadUntil(char* buffer, const char* bufferEnd, char* lastChar,
                        const char* delimiterSet, int invert, int* count,
                        int waitSeconds) = 0;
  virtual int SendRequest(const char* verb, const char* path, const char* const* headerNames,
                          const char* const* headerValues,
                          const char* preformattedHeaders) = 0;
  virtual int ReadResponse(int* status, int waitSeconds) = 0;
  virtual const char* GetProxyRealm() = 0;
  virtual int NextHeader(int* index, const char** name, const char** value,
                         const char* filterName) = 0;
  virtual const char* GetHeader(const char* name) = 0;
  virtual const char* GetVersion() = 0;
  virtual void SetVersion(const char* text) = 0;
  virtual const char* GetResponseVersion() = 0;
  virtual const char* GetReasonPhrase() = 0;
  virtual platform::SocketHandle GetSocket() = 0;
  virtual void SetSocket(platform::SocketHandle handle) = 0;
  virtual int ReadHeaders(int waitSeconds, char* lineBuffer, int lineBufferSize) = 0;
  virtual void CloseSocket(int linger) = 0;

  // Installs this session's event receiver (null: events go to the process-wide slot).
  void SetEventCallback(HttpEventCallback callback, void* context);

 private:
  friend void RaiseEvent(CHTTPBase* session, int level, const char* identifier,
                         int reserved, ...);
  HttpEventCallback callback_ = nullptr;
  void* callbackContext_ = nullptr;
};

// Delivers an event to the session's callback, else to the process-wide slot, else
// nowhere. `session` may be null (events outside any session). The parameters are
// name/value text pairs ended by a null name.
void RaiseEvent(CHTTPBase* session, int level, const char* identifier, int reserved, ...)
    GW_SENTINEL;

// Fills the process-wide callback slot that receives events of sessions without a
// callback of their own and events outside any session. Not locked: set it before
// sessions run.
void SetProcessEventCallback(HttpEventCallback callback, void* context);

// Makes sockets usable; 0 on success. On failure raises "internal.httpbase.http.basefailed"
// outside any session and returns 1. May be called any number of times, from any thread.
int InitSockets();

// Closes a socket; a non-zero `linger` resets the connection instead of a graceful close.
void HardCloseSocket(platform::SocketHandle socket, int linger);

class CHTTPSession : public CHTTPBase {
 public:
  static constexpr int kMaxHeaders = 30;
  static constexpr int kHeaderStorageSize = 8192;
  static constexpr int kLineBufferSize = 4096;
  static constexpr int kRequestHeadSize = 4096;
  // SendRequestWithBody sends a body of up to this many bytes in one send with its head.
  static constexpr int kBodyWithHeadSize = 8192;

  CHTTPSession();
  ~CHTTPSession() override;

  int StartSession(const char* host, int waitSeconds, const char* proxy,
                   const char* proxyUser, const char* proxyPassword) override;
  int StartSessionEx(const char* host, const char* ipAddressToUse, int waitSeconds,
                     const char* proxy, const char* proxyUser,
                     const char* proxyPassword) override;
  bool IsConnected() override;
  // keepOpen 0 resets an open connection; otherwise nothing happens. Returns 0.
  int Close(int keepOpen) override;
  int Write(const void* buffer, int length, int* sent) override;
  // waitSeconds < 0 blocks until data or close.
  int Read(void* buffer, int size, int* received, int waitSeconds) override;
  // Takes from the connection exactly the bytes up to the delimiter (or the buffer's
  // end), as a byte-by-byte read would, but looks at what has arrived in one go: nothing
  // after the delimiter is taken, so the body stays on the connection for whoever reads
  // it next, through Read or straight from GetSocket().
  int ReadUntil(char* buffer, const char* bufferEnd, char* lastChar,
                const char* delimiterSet, int invert, int* count,
                int waitSeconds) override;
  int SendRequest(const char* verb, const char* path, const char* const* headerNames,
                  const char* const* headerValues, const char* preformattedHeaders) override;
  // status receives the numeric status code (0 until one is parsed); waitSeconds is the
  // wait for each byte of the status line and headers.
  int ReadResponse(int* status, int waitSeconds) override;
  const char* GetProxyRealm() override;
  // Returns 1 with the next header (matching filterName without regard to case when it
  // is non-null) from *index on and advances *index past it; 0 at the end.
  int NextHeader(int* index, const char** name, const char** value,
                 const char* filterName) override;
  const char* GetHeader(const char* name) override;
  const char* GetVersion() override;
  void SetVersion(const char* text) override;
  const char* GetResponseVersion() override;
  const char* GetReasonPhrase() override;
  platform::SocketHandle GetSocket() override;
  void SetSocket(platform::SocketHandle handle) override;
  int ReadHeaders(int waitSeconds, char* lineBuffer, int lineBufferSize) override;
  void CloseSocket(int linger) override;

  // SendRequest(verb, path, names, values, null) and, when that succeeded, Write(body),
  // with the same events and bytes: the result is SendRequest's, `writeResult` receives
  // Write's (HTTP_OK when it did not run). A body of up to kBodyWithHeadSize bytes leaves
  // in one send with the head, so a failure is the request's until all of the head is
  // out and the body's from then on.
  int SendRequestWithBody(const char* verb, const char* path, const char* const* headerNames,
                          const char* const* headerValues, std::string_view body,
                          int& writeResult);

  // Ends the connection from another thread: a connect, send or wait on it that blocks
  // fails at once, and so does every later start of this session. The descriptor stays
  // open until the session's own thread closes it, so no other connection can take its
  // number in between.
  void Abort();

  // While one lives, every wait of the session for an answer (a wait of 0 seconds or
  // more; a blocking read is not bounded) ends by the deadline `seconds` from its making:
  // the designed wait then bounds a whole answer, not each of its bytes, so a peer that
  // trickles one byte at a time cannot keep the caller for hours. After the deadline a
  // read returns HTTP_NO_DATA without looking.
  class AnswerDeadline {
   public:
    AnswerDeadline(CHTTPSession& session, int seconds);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

   private:
    CHTTPSession& session_;
  };

  // While one lives, the session remembers what its last look at the connection saw, so
  // that the lines of one head, which mostly arrive together, need one look instead of a
  // wait and a look each, and are taken from the connection together (TakeSeen) instead
  // of one receive a line. Nothing is read ahead: bytes after the lines used stay on the
  // connection. Only for reads of a head, which nothing else interleaves with; whoever
  // installs one takes what the lines used before the read of the head ends.
  class LookAheadScope {
   public:
    explicit LookAheadScope(CHTTPSession& session);
    ~LookAheadScope();
    LookAheadScope(const LookAheadScope&) = delete;
    LookAheadScope& operator=(const LookAheadScope&) = delete;

   private:
    friend class CHTTPSession;
    CHTTPSession& session_;
    bool installed_ = false;
    char bytes_[kLineBufferSize];
    // Of the bytes seen, [0, taken_) are taken, [taken_, start_) used by lines but still
    // on the connection, [start_, end_) not used yet.
    int taken_ = 0;
    int start_ = 0;
    int end_ = 0;
  };

 private:
  int FailStart(int result);
  // The steps of StartSessionEx, each HTTP_OK or the result that fails the start: the
  // target into host_; the proxy and its credentials; the name and port to connect to
  // (the proxy's when there is one); its address; the connection.
  int TakeHost(const char* host);
  int TakeProxy(const char* proxy, const char* proxyUser, const char* proxyPassword);
  int SplitTarget(std::string& name, unsigned short& port);
  int Resolve(const std::string& name, const char* ipAddressToUse,
              platform::Ipv4Address& address);
  int Connect(platform::Ipv4Address address, unsigned short port);
  // Waits for readability as Read does, within the answer's deadline: HTTP_OK when
  // something can be read, else the result to return.
  int WaitToRead(int waitSeconds);
  // Write, the bytes held back until the next send when `flush` says so.
  int WriteAll(const void* buffer, int length, int* sent, platform::SendFlush flush);
  // Sends `length` bytes (at least 1); `done` receives how many went, also on a failure.
  int SendBytes(const char* data, int length, int& done, platform::SendFlush flush);
  // A request's head (SendRequest's checks, events and layout) into `head`.
  class RequestHead;
  int BuildRequestHead(RequestHead& head, const char* verb, const char* path,
                       const char* const* headerNames, const char* const* headerValues,
                       const char* preformattedHeaders);
  // Read without its argument checks; with `peek` the bytes are looked at, not taken.
  int Receive(void* buffer, int size, int* received, int waitSeconds, bool peek);
  // Raises the failed receive's event; HTTP_SOCKET_ERROR.
  int ReadFailed();
  // Takes the unTaken_ bytes from the connection; with a buffer, also up to `size` of the
  // bytes that have arrived after them, into `buffer`, their number into `count` (0 when
  // none had), without waiting for any.
  int TakeUnTaken(void* buffer, int size, int& count);
  // Leaves the bytes the lines read under the look-ahead used to the next receive.
  void TakeSeen();
  bool StoreHeader(const char* name, const char* value);

  // The header lines of an answer whose status line and earlier lines took `headBytes`.
  int ReadHeaderLines(int waitSeconds, char* lineBuffer, int lineBufferSize, long headBytes);

  // Guards socket_ against Abort: it is set, reset and closed under it.
  std::mutex socketLock_;
  bool aborted_ = false;
  platform::SocketHandle socket_ = platform::kNoSocket;
  LookAheadScope* lookAhead_ = nullptr;
  // Bytes that reads of lines have used but left on the connection (at most a look's
  // worth): the next blocking read takes them with the first bytes after them, in one
  // receive, and every other receive, and GetSocket, takes them first. So the end of a
  // head and the start of its body leave the connection together, and the connection is
  // still where a byte-by-byte read would have left it for whoever reads it next.
  int unTaken_ = 0;
  std::uint64_t answerDeadlineMs_ = 0;  // of the tick counter; 0: none
  int headerCount_ = 0;
  const char* headerNames_[kMaxHeaders] = {};
  const char* headerValues_[kMaxHeaders] = {};
  char realm_[256] = {};
  char host_[256] = {};
  char proxy_[256] = {};
  char proxyCredentials_[64] = {};
  char headerStorage_[kHeaderStorageSize] = {};
  char version_[16] = "HTTP/1.1";
  char responseVersion_[16] = {};
  char reasonPhrase_[32] = {};
};

}  // namespace gw::http
