// The connection half of the session: opening, closing and the raw read and write
// primitives.
#include "http/http_session.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "http/base64.h"
#include "http/event_parameters.h"
#include "platform/clock.h"
#include "platform/text.h"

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

  const std::string hostText = platform::TrimmedText(host != nullptr ? host : "");
  // A host that does not fit its field is refused, not cut: a cut name could reach
  // another server.
  if (hostText.size() > kHostTextLimit) {
    RaiseHttpEvent<HttpEvent::EmptyHost>(this, hostText.c_str());
    return FailStart(HTTP_BAD_ARGUMENT);
  }
  platform::CopyBounded(host_, hostText.c_str());
  if (std::strchr(host_, ':') == nullptr) std::strcat(host_, ":80");

  if (proxy != nullptr && proxy[0] != '\0') {
    const std::string proxyText = platform::TrimmedText(proxy);
    if (proxyText.find(':') == std::string::npos) {
      RaiseHttpEvent<HttpEvent::ProxyPort>(this, proxyText.c_str());
      return FailStart(HTTP_BAD_ARGUMENT);
    }
    platform::CopyBounded(proxy_, proxyText.c_str());
    if (proxyUser != nullptr && proxyUser[0] != '\0' && proxyPassword != nullptr &&
        MakeBasicCredentials(proxyCredentials_, sizeof proxyCredentials_, proxyUser,
                             proxyPassword) != 0) {
      proxyCredentials_[0] = '\0';
      RaiseHttpEvent<HttpEvent::ProxyAuthBuffer>(this, proxyText.c_str());
      return FailStart(HTTP_BAD_ARGUMENT);
    }
  }

  const char* target = proxy_[0] != '\0' ? proxy_ : host_;
  const char* colon = std::strchr(target, ':');
  unsigned short port = kDefaultPort;
  // A port above 65535 would wrap round to another server's port: refused like a
  // target without a name.
  if (colon == nullptr || colon == target || !ParsePort(colon + 1, port)) {
    RaiseHttpEvent<HttpEvent::EmptyHost>(this, target);
    return FailStart(HTTP_BAD_ARGUMENT);
  }
  const std::string name(target, colon);

  char dotted[16];
  platform::Ipv4Address address = platform::ParseDottedAddress(name.c_str());
  if (!UsableAddress(address)) {
    if (ipAddressToUse != nullptr) {
      address = platform::ParseDottedAddress(ipAddressToUse);
      if (!UsableAddress(address)) {
        RaiseHttpEvent<HttpEvent::UnusableAddress>(this, ipAddressToUse);
        return FailStart(HTTP_BAD_ADDRESS);
      }
    } else {
      platform::Ipv4Address resolved = address;
      if (!platform::ResolveIpv4(name.c_str(), resolved) || !UsableAddress(resolved)) {
        platform::FormatDottedAddress(resolved, dotted);
        RaiseHttpEvent<HttpEvent::NoResolution>(this, name.c_str(), dotted);
        return FailStart(HTTP_NOT_RESOLVED);
      }
      address = resolved;
    }
  }

  {
    const std::lock_guard<std::mutex> guard(socketLock_);
    if (aborted_) return HTTP_SOCKET_ERROR;
    socket_ = platform::OpenTcpSocket();
  }
  if (socket_ == platform::kNoSocket) {
    RaiseHttpEvent<HttpEvent::SocketCreateError>(this,
                                                 DecimalText(platform::LastSocketError()).c_str());
    return FailStart(HTTP_SOCKET_ERROR);
  }
  platform::FormatDottedAddress(address, dotted);
  RaiseHttpEvent<HttpEvent::ConnectAddress>(this, dotted);
  if (!platform::ConnectIpv4(socket_, address, port)) {
    RaiseHttpEvent<HttpEvent::ConnectFailed>(this, DecimalText(platform::LastSocketError()).c_str(),
                                             dotted);
    return FailStart(HTTP_SOCKET_ERROR);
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
}

void CHTTPSession::Abort() {
  const std::lock_guard<std::mutex> guard(socketLock_);
  aborted_ = true;
  if (socket_ != platform::kNoSocket) platform::ShutdownBoth(socket_);
}

platform::SocketHandle CHTTPSession::GetSocket() { return socket_; }

void CHTTPSession::SetSocket(platform::SocketHandle handle) {
  const std::lock_guard<std::mutex> guard(socketLock_);
  socket_ = handle;
}

int CHTTPSession::Write(const void* buffer, int length, int* sent) {
  return WriteAll(buffer, length, sent, platform::SendFlush::Now);
}

int CHTTPSession::WriteAll(const void* buffer, int length, int* sent,
                           platform::SendFlush flush) {
  if (length < 1 || buffer == nullptr) return HTTP_BAD_ARGUMENT;
  const auto* data = static_cast<const char*>(buffer);
  int done = 0;
  while (done < length) {
    const long count = platform::SendSome(socket_, data + done,
                                          static_cast<std::size_t>(length - done), flush);
    if (count <= 0) {
      RaiseHttpEvent<HttpEvent::WriteError>(this, DecimalText(platform::LastSocketError()).c_str());
      return HTTP_SOCKET_ERROR;
    }
    done += static_cast<int>(count);
  }
  if (sent != nullptr) *sent = length;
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
  if (received != nullptr) *received = 0;
  if (const int rc = WaitToRead(waitSeconds); rc != HTTP_OK) return rc;
  const std::size_t room = static_cast<std::size_t>(size);
  const long count = peek ? platform::PeekSome(socket_, buffer, room)
                          : platform::ReceiveSome(socket_, buffer, room);
  if (count == 0) return HTTP_CLOSED;
  if (count < 0) {
    RaiseHttpEvent<HttpEvent::ReadError>(this, DecimalText(platform::LastSocketError()).c_str());
    return HTTP_SOCKET_ERROR;
  }
  if (received != nullptr) *received = static_cast<int>(count);
  return HTTP_OK;
}

int CHTTPSession::Take(char* buffer, int count) {
  // The bytes were seen, so they are there: each receive only hands out fewer when a
  // signal cuts it short.
  for (int taken = 0; taken < count;) {
    int got = 0;
    const int rc = Read(buffer + taken, count - taken, &got, -1);
    if (rc != HTTP_OK) return rc;
    taken += got;
  }
  return HTTP_OK;
}

int CHTTPSession::TakeSeen() {
  if (lookAhead_ == nullptr || lookAhead_->taken_ == lookAhead_->start_) return HTTP_OK;
  const int rc = Take(lookAhead_->bytes_ + lookAhead_->taken_,
                      lookAhead_->start_ - lookAhead_->taken_);
  if (rc == HTTP_OK) lookAhead_->taken_ = lookAhead_->start_;
  return rc;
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
        if ((rc = TakeSeen()) != HTTP_OK) break;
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
    } else if ((rc = Take(seen, used)) != HTTP_OK) {  // the same bytes again
      break;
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
