// The request half of the session: building and sending the head of a request.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "http/event_parameters.h"
#include "http/http_session.h"
#include "platform/text.h"

namespace {

// The head buffer keeps its last byte for the terminator and one more free, so a head
// may take at most this many bytes, closing blank line included.
constexpr std::size_t kHeadLimit = CHTTPSession::kRequestHeadSize - 2;

class RequestHead {
 public:
  // Appends the pieces only when they all fit; false (and nothing appended) otherwise.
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
  const char* Data() const { return buffer_; }
  int Length() const { return static_cast<int>(length_); }

 private:
  // Not cleared: every Append writes its terminator, and a request's head is built anew
  // for every exchange of the ping runner.
  char buffer_[CHTTPSession::kRequestHeadSize];
  std::size_t length_ = 0;
};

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
  const char* version = version_[0] != '\0' ? version_ : "HTTP/1.1";
  RequestHead head;
  if (BreaksLine(verb) || BreaksLine(effectivePath) || BreaksLine(version) ||
      (viaProxy && BreaksLine(hostText)) ||
      !head.Append({verb, " ", viaProxy ? "http://" : "", viaProxy ? hostText : "",
                    effectivePath, " ", version, "\r\n"})) {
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
    if (BreaksLine(headerNames[i]) || BreaksLine(headerValues[i]) ||
        !head.Append({headerNames[i], ":", headerValues[i], "\r\n"})) {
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
  // A head with a body to follow waits for the body's first send, so that the peer gets
  // the request in one piece and is woken once for it; still two sends, the same bytes.
  return WriteAll(head.Data(), head.Length(), nullptr,
                  AnnouncesBody(headerNames, headerValues) ? platform::SendFlush::WithNextSend
                                                           : platform::SendFlush::Now);
}
