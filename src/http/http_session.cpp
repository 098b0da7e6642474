// Everything http_session.h declares: the base class's defaults and the raising of
// diagnostic events, then the session's connection, request and response.
#include "http/http_session.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "http/base64.h"
#include "http/event_parameters.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "shell/trace_log.h"

// CHTTPBase defaults, the raising of diagnostic events, socket start-up and hard close.

namespace gw::http {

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

int InitSockets() {
  if (platform::StartSockets()) return HTTP_OK;
  RaiseHttpEvent<HttpEvent::BaseFailed>(nullptr);
  return 1;
}

void HardCloseSocket(platform::SocketHandle socket, int linger) {
  if (linger != 0) platform::SetLingerReset(socket);
  platform::ShutdownBoth(socket);
  platform::CloseSocketHandle(socket);
}

// The connection: opening, closing and the raw read and write primitives.

namespace {

constexpr unsigned kHostTextLimit = 251;  // what the host field holds of the argument
constexpr unsigned short kDefaultPort = 80;

// The leading decimal digits of `text` as a port; false when the number is above 65535.
// No digits give 0.
bool ParsePort(const char* text, unsigned short& port) {
  unsigned long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<unsigned long>(*text - '0');
    if (value > 65535) return false;
  }
  port = static_cast<unsigned short>(value);
  return true;
}

bool UsableAddress(platform::Ipv4Address address) {
  return address != platform::kAddressNone && address != 0;
}

// A zero byte matches the set's terminator, so it always counts as a delimiter.
bool InDelimiterSet(const char* set, char byte) {
  for (;; ++set) {
    if (*set == byte) return true;
    if (*set == '\0') return false;
  }
}

}  // namespace

CHTTPSession::CHTTPSession() = default;

CHTTPSession::~CHTTPSession() {
  if (socket_ != platform::kNoSocket) HardCloseSocket(socket_, 1);
}

int CHTTPSession::StartSession(const char* host, int waitSeconds, const char* proxy,
                               const char* proxyUser, const char* proxyPassword) {
  RaiseHttpEvent<HttpEvent::StartSessionCalled>(this);
  return StartSessionEx(host, nullptr, waitSeconds, proxy, proxyUser, proxyPassword);
}

int CHTTPSession::FailStart(int result) {
  if (socket_ != platform::kNoSocket) CloseSocket(1);
  return result;
}

int CHTTPSession::StartSessionEx(const char* host, const char* ipAddressToUse,
                                 int /*waitSeconds: the connect waits as long as the OS*/,
                                 const char* proxy, const char* proxyUser,
                                 const char* proxyPassword) {
  RaiseHttpEvent<HttpEvent::StartSessionExEntered>(this);
  RaiseHttpEvent<HttpEvent::StartSession>(this, host != nullptr ? host : "",
                                          proxy != nullptr ? proxy : "",
                                          proxyUser != nullptr ? proxyUser : "");
  if (socket_ != platform::kNoSocket) CloseSocket(1);
  // Credentials of an earlier start must never reach a new proxy or server.
  proxyCredentials_[0] = '\0';
  proxy_[0] = '\0';

  std::string name;
  unsigned short port = kDefaultPort;
  platform::Ipv4Address address = 0;
  int result = TakeHost(host);
  if (result == HTTP_OK) result = TakeProxy(proxy, proxyUser, proxyPassword);
  if (result == HTTP_OK) result = SplitTarget(name, port);
  if (result == HTTP_OK) result = Resolve(name, ipAddressToUse, address);
  if (result == HTTP_OK) result = Connect(address, port);
  return result == HTTP_OK ? HTTP_OK : FailStart(result);
}

int CHTTPSession::TakeHost(const char* host) {
  const std::string hostText = platform::TrimmedText(host != nullptr ? host : "");
  // A host that does not fit its field is refused, not cut: a cut name could reach
  // another server.
  if (hostText.size() > kHostTextLimit) {
    RaiseHttpEvent<HttpEvent::EmptyHost>(this, hostText.c_str());
    return HTTP_BAD_ARGUMENT;
  }
  platform::CopyBounded(host_, hostText.c_str());
  if (std::strchr(host_, ':') == nullptr) std::strcat(host_, ":80");
  return HTTP_OK;
}

int CHTTPSession::TakeProxy(const char* proxy, const char* proxyUser,
                            const char* proxyPassword) {
  if (proxy == nullptr || proxy[0] == '\0') return HTTP_OK;
  const std::string proxyText = platform::TrimmedText(proxy);
  if (proxyText.find(':') == std::string::npos) {
    RaiseHttpEvent<HttpEvent::ProxyPort>(this, proxyText.c_str());
    return HTTP_BAD_ARGUMENT;
  }
  platform::CopyBounded(proxy_, proxyText.c_str());
  if (proxyUser != nullptr && proxyUser[0] != '\0' && proxyPassword != nullptr &&
      MakeBasicCredentials(proxyCredentials_, sizeof proxyCredentials_, proxyUser,
                           proxyPassword) != 0) {
    proxyCredentials_[0] = '\0';
    RaiseHttpEvent<HttpEvent::ProxyAuthBuffer>(this, proxyText.c_str());
    return HTTP_BAD_ARGUMENT;
  }
  return HTTP_OK;
}

int CHTTPSession::SplitTarget(std::string& name, unsigned short& port) {
  const char* target = proxy_[0] != '\0' ? proxy_ : host_;
  const char* colon = std::strchr(target, ':');
  // A port above 65535 would wrap round to another server's port: refused like a
  // target without a name.
  if (colon == nullptr || colon == target || !ParsePort(colon + 1, port)) {
    RaiseHttpEvent<HttpEvent::EmptyHost>(this, target);
    return HTTP_BAD_ARGUMENT;
  }
  name.assign(target, colon);
  return HTTP_OK;
}

int CHTTPSession::Resolve(const std::string& name, const char* ipAddressToUse,
                          platform::Ipv4Address& address) {
  address = platform::ParseDottedAddress(name.c_str());
  if (UsableAddress(address)) return HTTP_OK;
  if (ipAddressToUse != nullptr) {
    address = platform::ParseDottedAddress(ipAddressToUse);
    if (!UsableAddress(address)) {
      RaiseHttpEvent<HttpEvent::UnusableAddress>(this, ipAddressToUse);
      return HTTP_BAD_ADDRESS;
    }
    return HTTP_OK;
  }
  platform::Ipv4Address resolved = address;
  if (!platform::ResolveIpv4(name.c_str(), resolved) || !UsableAddress(resolved)) {
    char dotted[16];
    platform::FormatDottedAddress(resolved, dotted);
    RaiseHttpEvent<HttpEvent::NoResolution>(this, name.c_str(), dotted);
    return HTTP_NOT_RESOLVED;
  }
  address = resolved;
  return HTTP_OK;
}

int CHTTPSession::Connect(platform::Ipv4Address address, unsigned short port) {
  {
    const std::lock_guard<std::mutex> guard(socketLock_);
    if (aborted_) return HTTP_SOCKET_ERROR;
    socket_ = platform::OpenTcpSocket();
  }
  if (socket_ == platform::kNoSocket) {
    RaiseHttpEvent<HttpEvent::SocketCreateError>(this,
                                                 DecimalText(platform::LastSocketError()).c_str());
    return HTTP_SOCKET_ERROR;
  }
  char dotted[16];
  platform::FormatDottedAddress(address, dotted);
  RaiseHttpEvent<HttpEvent::ConnectAddress>(this, dotted);
  if (!platform::ConnectIpv4(socket_, address, port)) {
    RaiseHttpEvent<HttpEvent::ConnectFailed>(this, DecimalText(platform::LastSocketError()).c_str(),
                                             dotted);
    return HTTP_SOCKET_ERROR;
  }
  // Head and body go out in two sends; neither may wait for a delayed acknowledgement.
  platform::SetNoDelay(socket_);
  return HTTP_OK;
}

bool CHTTPSession::IsConnected() { return socket_ != platform::kNoSocket; }

int CHTTPSession::Close(int keepOpen) {
  if (socket_ != platform::kNoSocket && keepOpen == 0) CloseSocket(1);
  return HTTP_OK;
}

void CHTTPSession::CloseSocket(int linger) {
  const std::lock_guard<std::mutex> guard(socketLock_);
  HardCloseSocket(socket_, linger);
  socket_ = platform::kNoSocket;
  unTaken_ = 0;
}

void CHTTPSession::Abort() {
  const std::lock_guard<std::mutex> guard(socketLock_);
  aborted_ = true;
  if (socket_ != platform::kNoSocket) platform::ShutdownBoth(socket_);
}

platform::SocketHandle CHTTPSession::GetSocket() {
  // Whoever reads from the handle finds the connection where the session's reads end.
  int count = 0;
  TakeUnTaken(nullptr, 0, count);
  return socket_;
}

void CHTTPSession::SetSocket(platform::SocketHandle handle) {
  const std::lock_guard<std::mutex> guard(socketLock_);
  socket_ = handle;
  unTaken_ = 0;
}

int CHTTPSession::Write(const void* buffer, int length, int* sent) {
  return WriteAll(buffer, length, sent, platform::SendFlush::Now);
}

int CHTTPSession::WriteAll(const void* buffer, int length, int* sent,
                           platform::SendFlush flush) {
  if (length < 1 || buffer == nullptr) return HTTP_BAD_ARGUMENT;
  int done = 0;
  const int rc = SendBytes(static_cast<const char*>(buffer), length, done, flush);
  if (rc == HTTP_OK && sent != nullptr) *sent = length;
  return rc;
}

int CHTTPSession::SendBytes(const char* data, int length, int& done, platform::SendFlush flush) {
  done = 0;
  while (done < length) {
    const long count = platform::SendSome(socket_, data + done,
                                          static_cast<std::size_t>(length - done), flush);
    if (count <= 0) {
      RaiseHttpEvent<HttpEvent::WriteError>(this, DecimalText(platform::LastSocketError()).c_str());
      return HTTP_SOCKET_ERROR;
    }
    done += static_cast<int>(count);
  }
  return HTTP_OK;
}

int CHTTPSession::WaitToRead(int waitSeconds) {
  if (waitSeconds < 0) return HTTP_OK;
  std::int64_t milliseconds = static_cast<std::int64_t>(waitSeconds) * 1000;
  if (answerDeadlineMs_ != 0) {
    const std::uint64_t now = platform::TickCountMs();
    if (now >= answerDeadlineMs_) return HTTP_NO_DATA;
    milliseconds = std::min<std::int64_t>(milliseconds, static_cast<std::int64_t>(answerDeadlineMs_ - now));
  }
  const int ready = platform::WaitReadable(socket_, static_cast<int>(std::min<std::int64_t>(milliseconds, INT_MAX)));
  if (ready < 0) return HTTP_SOCKET_ERROR;
  return ready == 0 ? HTTP_NO_DATA : HTTP_OK;
}

CHTTPSession::AnswerDeadline::AnswerDeadline(CHTTPSession& session, int seconds)
    : session_(session) {
  session_.answerDeadlineMs_ = platform::TickCountMs() + static_cast<std::uint64_t>(seconds) * 1000;
}

CHTTPSession::AnswerDeadline::~AnswerDeadline() { session_.answerDeadlineMs_ = 0; }

int CHTTPSession::Read(void* buffer, int size, int* received, int waitSeconds) {
  if (size < 1 || buffer == nullptr) return HTTP_BAD_ARGUMENT;
  return Receive(buffer, size, received, waitSeconds, false);
}

int CHTTPSession::Receive(void* buffer, int size, int* received, int waitSeconds, bool peek) {
  int count = 0;
  if (received != nullptr) *received = 0;
  if (unTaken_ > 0) {
    // A blocking read takes them with what follows them; anything else first takes them
    // alone, so that its wait and its look start after them.
    const bool withNext = !peek && waitSeconds < 0;
    const int rc = withNext ? TakeUnTaken(buffer, size, count) : TakeUnTaken(nullptr, 0, count);
    if (rc != HTTP_OK || count > 0) {
      if (received != nullptr) *received = count;
      return rc;
    }
  }
  if (const int rc = WaitToRead(waitSeconds); rc != HTTP_OK) return rc;
  const std::size_t room = static_cast<std::size_t>(size);
  const long got = peek ? platform::PeekSome(socket_, buffer, room)
                        : platform::ReceiveSome(socket_, buffer, room);
  if (got == 0) return HTTP_CLOSED;
  if (got < 0) return ReadFailed();
  if (received != nullptr) *received = static_cast<int>(got);
  return HTTP_OK;
}

int CHTTPSession::ReadFailed() {
  RaiseHttpEvent<HttpEvent::ReadError>(this, DecimalText(platform::LastSocketError()).c_str());
  return HTTP_SOCKET_ERROR;
}

int CHTTPSession::TakeUnTaken(void* buffer, int size, int& count) {
  count = 0;
  // The bytes were seen, so they are there: a receive returns at once, with them and
  // with whatever of the rest has arrived, never waiting for more.
  char bytes[2 * kLineBufferSize];
  while (unTaken_ > 0) {
    int room = static_cast<int>(sizeof bytes);
    if (unTaken_ < room) room = unTaken_ + (buffer != nullptr ? std::min(size, room - unTaken_) : 0);
    const long got = platform::ReceiveSome(socket_, bytes, static_cast<std::size_t>(room));
    if (got <= 0) {
      unTaken_ = 0;
      return got == 0 ? HTTP_CLOSED : ReadFailed();
    }
    if (got <= unTaken_) {
      unTaken_ -= static_cast<int>(got);
      continue;
    }
    count = static_cast<int>(got) - unTaken_;
    std::memcpy(buffer, bytes + unTaken_, static_cast<std::size_t>(count));
    unTaken_ = 0;
  }
  return HTTP_OK;
}

void CHTTPSession::TakeSeen() {
  if (lookAhead_ == nullptr) return;
  unTaken_ += lookAhead_->start_ - lookAhead_->taken_;
  lookAhead_->taken_ = lookAhead_->start_;
}

CHTTPSession::LookAheadScope::LookAheadScope(CHTTPSession& session) : session_(session) {
  if (session_.lookAhead_ != nullptr) return;  // an enclosing read of the head keeps one
  session_.lookAhead_ = this;
  installed_ = true;
}

CHTTPSession::LookAheadScope::~LookAheadScope() {
  if (installed_) session_.lookAhead_ = nullptr;
}

int CHTTPSession::ReadUntil(char* buffer, const char* bufferEnd, char* lastChar,
                            const char* delimiterSet, int invert, int* count,
                            int waitSeconds) {
  if (buffer != nullptr && buffer >= bufferEnd) return HTTP_BAD_ARGUMENT;
  const char* set = delimiterSet != nullptr ? delimiterSet : "";
  const bool singleDelimiter = invert == 0 && set[0] != '\0' && set[1] == '\0';
  char* position = buffer;
  char byte = 0;
  int taken = 0;
  int rc = HTTP_OK;
  char ownBytes[kLineBufferSize];
  bool ended = false;
  while (!ended && (buffer == nullptr || position < bufferEnd)) {
    // Never more than the buffer takes: a cut line leaves the rest on the connection.
    int room = static_cast<int>(sizeof ownBytes);
    if (buffer != nullptr && bufferEnd - position < room) room = static_cast<int>(bufferEnd - position);
    char* seen = ownBytes;
    int available = 0;
    if (lookAhead_ != nullptr && lookAhead_->start_ < lookAhead_->end_) {
      // Seen before and still on the connection: a wait would end at once.
      seen = lookAhead_->bytes_ + lookAhead_->start_;
      available = lookAhead_->end_ - lookAhead_->start_;
      if (available > room) available = room;
    } else {
      if (lookAhead_ != nullptr) {
        // The next look starts where the lines used so far end.
        TakeSeen();
        seen = lookAhead_->bytes_;
      }
      if ((rc = Receive(seen, room, &available, waitSeconds, true)) != HTTP_OK) break;
      if (lookAhead_ != nullptr) {
        lookAhead_->taken_ = 0;
        lookAhead_->start_ = 0;
        lookAhead_->end_ = available;
      }
    }
    int used = 0;
    if (singleDelimiter) {
      // Lines end at one byte (or a zero byte): two library scans instead of a test of
      // every byte against the set. `available` never exceeds the room left in `buffer`.
      const auto size = static_cast<std::size_t>(available);
      const auto* hit = static_cast<const char*>(std::memchr(seen, set[0], size));
      const int scanned = hit != nullptr ? static_cast<int>(hit - seen) : available;
      const auto* zero =
          static_cast<const char*>(std::memchr(seen, '\0', static_cast<std::size_t>(scanned)));
      const int stored = zero != nullptr ? static_cast<int>(zero - seen) : scanned;
      ended = stored < available;
      used = ended ? stored + 1 : available;
      if (used > 0) byte = seen[used - 1];
      if (buffer != nullptr) {
        std::memcpy(position, seen, static_cast<std::size_t>(stored));
        position += stored;
      }
    } else {
      while (used < available) {
        byte = seen[used++];
        if (InDelimiterSet(set, byte) != (invert != 0)) {
          ended = true;
          break;
        }
        if (buffer != nullptr) {
          *position++ = byte;
          if (position == bufferEnd) break;
        }
      }
    }
    taken += used;
    if (lookAhead_ != nullptr) {
      lookAhead_->start_ += used;  // taken with the rest of the head's lines
    } else {
      unTaken_ += used;  // taken by the next receive
    }
  }
  if (count != nullptr) *count = taken;
  if (lastChar != nullptr) *lastChar = byte;
  return rc;
}

const char* CHTTPSession::GetVersion() { return version_; }

void CHTTPSession::SetVersion(const char* text) {
  platform::CopyBounded(version_, text != nullptr ? text : "");
}

const char* CHTTPSession::GetResponseVersion() { return responseVersion_; }

const char* CHTTPSession::GetReasonPhrase() { return reasonPhrase_; }

// The request: building and sending the head of a request.

namespace {

// The head buffer keeps its last byte for the terminator and one more free, so a head
// may take at most this many bytes, closing blank line included.
constexpr std::size_t kHeadLimit = CHTTPSession::kRequestHeadSize - 2;

}  // namespace

class CHTTPSession::RequestHead {
 public:
  // Appends the pieces only when they all fit the head; false (and nothing appended)
  // otherwise.
  bool Append(std::initializer_list<std::string_view> pieces) {
    std::size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    if (total > kHeadLimit - length_) return false;
    for (std::string_view piece : pieces) {
      std::memcpy(buffer_ + length_, piece.data(), piece.size());
      length_ += piece.size();
    }
    buffer_[length_] = '\0';
    return true;
  }
  // Appends a body after the finished head when it fits the room left for one.
  bool AppendBody(std::string_view body) {
    if (body.size() > sizeof buffer_ - length_) return false;
    std::memcpy(buffer_ + length_, body.data(), body.size());
    length_ += body.size();
    return true;
  }
  const char* Data() const { return buffer_; }
  int Length() const { return static_cast<int>(length_); }

 private:
  // Not cleared: every Append writes its terminator, and a request's head is built anew
  // for every exchange of the ping runner.
  char buffer_[kRequestHeadSize + kBodyWithHeadSize];
  std::size_t length_ = 0;
};

namespace {

// A CR or LF inside one field would let the text start lines of its own.
bool BreaksLine(std::string_view text) {
  return std::memchr(text.data(), '\r', text.size()) != nullptr ||
         std::memchr(text.data(), '\n', text.size()) != nullptr;
}

// The caller supplies the Host header in its list or its pre-formatted block.
bool CallerSuppliesHost(const char* const* names, const char* const* values,
                        const char* preformatted) {
  for (int i = 0; names != nullptr && values != nullptr && names[i] != nullptr &&
                  values[i] != nullptr;
       ++i) {
    if (platform::EqualsNoCase(names[i], "Host")) return true;
  }
  if (preformatted == nullptr) return false;
  for (const char* line = preformatted; line != nullptr;) {
    if (platform::StartsWithNoCase(line, "Host")) return true;
    line = std::strchr(line, '\n');
    if (line != nullptr) ++line;
  }
  return false;
}

// The caller's list announces a body (a "Content-Length" above 0), which it writes next.
bool AnnouncesBody(const char* const* names, const char* const* values) {
  for (int i = 0; names != nullptr && values != nullptr && names[i] != nullptr &&
                  values[i] != nullptr;
       ++i) {
    if (!platform::EqualsNoCase(names[i], "Content-Length")) continue;
    for (const char* digit = values[i]; *digit >= '0' && *digit <= '9'; ++digit) {
      if (*digit != '0') return true;
    }
  }
  return false;
}

}  // namespace

int CHTTPSession::SendRequest(const char* verb, const char* path,
                              const char* const* headerNames, const char* const* headerValues,
                              const char* preformattedHeaders) {
  RequestHead head;
  const int rc = BuildRequestHead(head, verb, path, headerNames, headerValues,
                                  preformattedHeaders);
  if (rc != HTTP_OK) return rc;
  // A head with a body to follow waits for the body's first send, so that the peer gets
  // the request in one piece and is woken once for it; still two sends, the same bytes.
  return WriteAll(head.Data(), head.Length(), nullptr,
                  AnnouncesBody(headerNames, headerValues) ? platform::SendFlush::WithNextSend
                                                           : platform::SendFlush::Now);
}

int CHTTPSession::SendRequestWithBody(const char* verb, const char* path,
                                      const char* const* headerNames,
                                      const char* const* headerValues, std::string_view body,
                                      int& writeResult) {
  writeResult = HTTP_OK;
  RequestHead request;
  const int rc = BuildRequestHead(request, verb, path, headerNames, headerValues, nullptr);
  if (rc != HTTP_OK) return rc;
  const int headLength = request.Length();
  if (body.empty() || !request.AppendBody(body)) {
    const int sent = WriteAll(request.Data(), headLength, nullptr,
                              AnnouncesBody(headerNames, headerValues)
                                  ? platform::SendFlush::WithNextSend
                                  : platform::SendFlush::Now);
    if (sent != HTTP_OK) return sent;
    writeResult = Write(body.data(), static_cast<int>(body.size()), nullptr);
    return HTTP_OK;
  }
  // One send; a failure before the head is out is the request's, after it the body's.
  int done = 0;
  const int sent = SendBytes(request.Data(), request.Length(), done, platform::SendFlush::Now);
  if (sent != HTTP_OK && done < headLength) return sent;
  writeResult = sent;
  return HTTP_OK;
}

int CHTTPSession::BuildRequestHead(RequestHead& head, const char* verb, const char* path,
                                   const char* const* headerNames,
                                   const char* const* headerValues,
                                   const char* preformattedHeaders) {
  if (verb == nullptr) return HTTP_BAD_ARGUMENT;
  const char* effectivePath = path != nullptr && path[0] != '\0' ? path : "/";
  RaiseHttpEvent<HttpEvent::Request>(this, verb, effectivePath);
  auto overflow = [this](const char* where) {
    RaiseHttpEvent<HttpEvent::RequestOverflow>(this, where);
    return HTTP_BAD_ARGUMENT;
  };

  // The default port is not written.
  std::string_view hostText = host_;
  const std::size_t colon = hostText.find(':');
  if (colon != hostText.npos && hostText.substr(colon + 1) == "80") {
    hostText = hostText.substr(0, colon);
  }
  headerCount_ = 0;

  const bool viaProxy = proxy_[0] != '\0';
  const std::string_view verbText = verb;
  const std::string_view pathText = effectivePath;
  const std::string_view version = version_[0] != '\0' ? version_ : "HTTP/1.1";
  if (BreaksLine(verbText) || BreaksLine(pathText) || BreaksLine(version) ||
      (viaProxy && BreaksLine(hostText)) ||
      !head.Append({verbText, " ", viaProxy ? "http://" : "", viaProxy ? hostText : "",
                    pathText, " ", version, "\r\n"})) {
    return overflow(effectivePath);
  }
  if (!CallerSuppliesHost(headerNames, headerValues, preformattedHeaders) &&
      (BreaksLine(hostText) || !head.Append({"Host:", hostText, "\r\n"}))) {
    return overflow("Host");
  }
  if (proxyCredentials_[0] != '\0' &&
      !head.Append({"Proxy-Authorization: Basic ", proxyCredentials_, "\r\n"})) {
    return overflow("Proxy-Authorization");
  }
  for (int i = 0; headerNames != nullptr && headerValues != nullptr &&
                  headerNames[i] != nullptr && headerValues[i] != nullptr;
       ++i) {
    const std::string_view name = headerNames[i];
    const std::string_view value = headerValues[i];
    if (BreaksLine(name) || BreaksLine(value) || !head.Append({name, ":", value, "\r\n"})) {
      return overflow(headerNames[i]);
    }
  }
  if (preformattedHeaders != nullptr && preformattedHeaders[0] != '\0' &&
      !head.Append({preformattedHeaders})) {
    return overflow("pre-formatted");
  }
  if (!head.Append({"\r\n"})) {
    RaiseHttpEvent<HttpEvent::RequestEndOverflow>(this, "EOH");
    return HTTP_BAD_ARGUMENT;
  }
  return HTTP_OK;
}

// The response: status line, header lines and header lookup.

namespace {

// The most bytes the status line and header lines of one answer may take. Real servers
// send a few kilobytes at most; a peer that goes on sending header lines would otherwise
// keep the exchange alive for ever, one wait per byte.
constexpr long kMaxHeadBytes = 65536;

// Reads one line up to its line feed into `line` (`size` bytes), adding the bytes read to
// `headBytes`. The last byte read is dropped: the line feed, or, for a line cut at
// size - 1 bytes, its last character.
int ReadLine(CHTTPSession& session, char* line, int size, int waitSeconds, long& headBytes) {
  int count = 0;
  const int rc = session.ReadUntil(line, line + size - 1, nullptr, "\n", 0, &count, waitSeconds);
  if (rc == HTTP_OK) line[count > 0 ? count - 1 : 0] = '\0';
  headBytes += count;
  return rc;
}

// Strips white space from both ends of `text` in place and returns its new start.
char* TrimInPlace(char* text) {
  while (platform::IsWhiteSpace(*text)) ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && platform::IsWhiteSpace(text[length - 1])) --length;
  text[length] = '\0';
  return text;
}

// The end of the white-space-free token at `text`.
char* TokenEnd(char* text) {
  while (*text != '\0' && !platform::IsWhiteSpace(*text)) ++text;
  return text;
}

// Reads the leading decimal digits (at most INT_MAX); false when other characters follow
// or there are no digits.
bool ParseStatusCode(const char* text, int& status) {
  // 64 bits on every system (a long has 32 on Windows), so that the step before the clamp
  // cannot overflow.
  long long value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  status = static_cast<int>(value);
  return p != text && *p == '\0';
}

}  // namespace

int CHTTPSession::ReadResponse(int* status, int waitSeconds) {
  int code = 0;
  if (status != nullptr) *status = 0;
  RaiseHttpEvent<HttpEvent::Response>(this);
  headerCount_ = 0;

  const LookAheadScope lookAhead(*this);
  char line[kLineBufferSize];
  long headBytes = 0;
  // The status line leaves the connection with the header lines, in one receive at the
  // end of the head.
  const auto failed = [this](int rc) {
    RaiseHttpEvent<HttpEvent::ResponseFailed>(this, DecimalText(rc).c_str());
    return rc;
  };
  int rc = ReadLine(*this, line, sizeof line, waitSeconds, headBytes);
  if (rc != HTTP_OK) return failed(rc);

  char* versionText = line;
  while (platform::IsWhiteSpace(*versionText)) ++versionText;
  char* cursor = TokenEnd(versionText);
  const char saved = *cursor;
  *cursor = '\0';
  char version[sizeof responseVersion_];
  platform::CopyBounded(version, versionText);
  *cursor = saved;
  char* statusText = cursor;
  while (platform::IsWhiteSpace(*statusText)) ++statusText;
  cursor = TokenEnd(statusText);
  char* reason = cursor;
  if (*cursor != '\0') {
    *cursor = '\0';
    ++reason;
  }
  reason = TrimInPlace(reason);

  const bool digitsOnly = ParseStatusCode(statusText, code);
  const bool badStatus = !digitsOnly || code < 100 || code > 600;
  // A bad status line ends the head.
  if (badStatus) TakeSeen();
  platform::CopyBounded(responseVersion_, version);
  if (status != nullptr) *status = code;
  if (badStatus) {
    RaiseHttpEvent<HttpEvent::BadStatus>(this, statusText);
    return HTTP_MALFORMED;
  }
  platform::CopyBounded(reasonPhrase_, reason);
  // The header lines reuse the line buffer, so the status text is kept apart first.
  char shortStatus[16];
  platform::CopyBounded(shortStatus, statusText);
  headerCount_ = 0;
  rc = ReadHeaderLines(waitSeconds, line, sizeof line, headBytes);
  RaiseHttpEvent<HttpEvent::ResponseFinished>(this, shortStatus, reasonPhrase_);
  return rc;
}

bool CHTTPSession::StoreHeader(const char* name, const char* value) {
  char* next = headerStorage_;
  if (headerCount_ > 0) {
    const char* lastValue = headerValues_[headerCount_ - 1];
    next = headerStorage_ + (lastValue - headerStorage_) + std::strlen(lastValue) + 1;
  }
  const std::size_t nameSize = std::strlen(name) + 1;
  const std::size_t valueSize = std::strlen(value) + 1;
  const std::size_t used = static_cast<std::size_t>(next - headerStorage_);
  if (headerCount_ >= kMaxHeaders || used + nameSize + valueSize >= sizeof headerStorage_) {
    return false;
  }
  std::memcpy(next, name, nameSize);
  std::memcpy(next + nameSize, value, valueSize);
  headerNames_[headerCount_] = next;
  headerValues_[headerCount_] = next + nameSize;
  ++headerCount_;
  return true;
}

int CHTTPSession::ReadHeaders(int waitSeconds, char* lineBuffer, int lineBufferSize) {
  char privateBuffer[kLineBufferSize];
  if (lineBuffer == nullptr || lineBufferSize < 128) {
    lineBuffer = privateBuffer;
    lineBufferSize = sizeof privateBuffer;
  }
  const LookAheadScope lookAhead(*this);
  return ReadHeaderLines(waitSeconds, lineBuffer, lineBufferSize, 0);
}

int CHTTPSession::ReadHeaderLines(int waitSeconds, char* lineBuffer, int lineBufferSize,
                                  long headBytes) {
  for (;;) {
    int rc = ReadLine(*this, lineBuffer, lineBufferSize, waitSeconds, headBytes);
    char* text = rc == HTTP_OK ? TrimInPlace(lineBuffer) : lineBuffer;
    char* colon = rc == HTTP_OK ? std::strchr(text, ':') : nullptr;
    // The lines used so far leave the connection together, once the head ends here
    // (a blank line, or one that makes it malformed).
    if (rc == HTTP_OK &&
        (*text == '\0' || colon == nullptr || colon == text || headBytes > kMaxHeadBytes)) {
      TakeSeen();
    }
    if (rc != HTTP_OK) {
      RaiseHttpEvent<HttpEvent::ResponseHeader>(this, DecimalText(rc).c_str());
      return rc;
    }
    if (headBytes > kMaxHeadBytes) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "CHTTPSession::ReadHeaders() Answer head longer than %ld bytes",
                              kMaxHeadBytes);
      return HTTP_MALFORMED;
    }
    if (*text == '\0') return HTTP_OK;
    if (colon == nullptr) {
      RaiseHttpEvent<HttpEvent::NoColon>(this, text);
      return HTTP_MALFORMED;
    }
    *colon = '\0';
    char* name = TrimInPlace(text);
    char* value = colon + 1;
    while (platform::IsWhiteSpace(*value)) ++value;
    if (*name == '\0') {
      RaiseHttpEvent<HttpEvent::EmptyHeader>(this);
      return HTTP_MALFORMED;
    }
    if (!StoreHeader(name, value)) {
      RaiseHttpEvent<HttpEvent::HeadBufferFull>(this);
    }
  }
}

const char* CHTTPSession::GetHeader(const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < headerCount_; ++i) {
    if (platform::EqualsNoCase(headerNames_[i], name)) return headerValues_[i];
  }
  return nullptr;
}

int CHTTPSession::NextHeader(int* index, const char** name, const char** value,
                             const char* filterName) {
  for (int i = index != nullptr && *index >= 0 ? *index : headerCount_; i < headerCount_; ++i) {
    if (filterName == nullptr || platform::EqualsNoCase(headerNames_[i], filterName)) {
      if (name != nullptr) *name = headerNames_[i];
      if (value != nullptr) *value = headerValues_[i];
      *index = i + 1;
      return 1;
    }
  }
  if (name != nullptr) *name = nullptr;
  if (value != nullptr) *value = nullptr;
  return 0;
}

const char* CHTTPSession::GetProxyRealm() {
  realm_[0] = '\0';
  const char* challenge = GetHeader("Proxy-Authenticate");
  if (challenge == nullptr) return nullptr;
  const char* scheme = challenge;
  while (platform::IsWhiteSpace(*scheme)) ++scheme;
  const char* schemeEnd = scheme;
  while (*schemeEnd != '\0' && !platform::IsWhiteSpace(*schemeEnd)) ++schemeEnd;
  if (!platform::EqualsNoCase(std::string(scheme, schemeEnd).c_str(), "Basic")) {
    return nullptr;
  }
  const std::size_t realmAt = platform::FindNoCase(schemeEnd, "realm");
  if (realmAt == std::string_view::npos) return nullptr;
  const char* p = schemeEnd + realmAt + 5;
  while (platform::IsWhiteSpace(*p)) ++p;
  if (*p != '=') return nullptr;
  ++p;
  while (platform::IsWhiteSpace(*p)) ++p;
  if (*p == '"') ++p;
  const char* end = std::strchr(p, '"');
  const std::string realm = end != nullptr ? std::string(p, end) : std::string(p);
  platform::CopyBounded(realm_, realm.c_str());
  return realm_;
}

}  // namespace gw::http
