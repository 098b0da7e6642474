// The response half of the session: status line, header lines and header lookup.
#include <climits>
#include <cstring>
#include <string>

#include "http/event_parameters.h"
#include "http/http_session.h"
#include "platform/text.h"
#include "shell/trace_log.h"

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
  long value = 0;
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
  RaiseEvent(this, HTTP_EVENT_PROGRESS, "internal.httpbase.http.response", 0,
             kEndOfParameters);
  headerCount_ = 0;

  const LookAheadScope lookAhead(*this);
  char line[kLineBufferSize];
  long headBytes = 0;
  // The status line leaves the connection with the header lines, in one receive at the
  // end of the head.
  const auto failed = [this](int rc) {
    RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.responsefailed", 0, "sessionrc",
               DecimalText(rc).c_str(), kEndOfParameters);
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
  // A bad status line ends the head: it leaves the connection now.
  if (badStatus && (rc = TakeSeen()) != HTTP_OK) return failed(rc);
  platform::CopyBounded(responseVersion_, version);
  if (status != nullptr) *status = code;
  if (badStatus) {
    RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.badstatus", 0, "status",
               statusText, kEndOfParameters);
    return HTTP_MALFORMED;
  }
  platform::CopyBounded(reasonPhrase_, reason);
  // The header lines reuse the line buffer, so the status text is kept apart first.
  char shortStatus[16];
  platform::CopyBounded(shortStatus, statusText);
  headerCount_ = 0;
  rc = ReadHeaderLines(waitSeconds, line, sizeof line, headBytes);
  RaiseEvent(this, HTTP_EVENT_PROGRESS, "internal.httpbase.http.responsefinished", 0, "status",
             shortStatus, "desc", reasonPhrase_, kEndOfParameters);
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
      rc = TakeSeen();
    }
    if (rc != HTTP_OK) {
      RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.responseheader", 0,
                 "sessionrc", DecimalText(rc).c_str(), kEndOfParameters);
      return rc;
    }
    if (headBytes > kMaxHeadBytes) {
      TraceLog::Printf(LOG_STAMPED_LINE,
                       "CHTTPSession::ReadHeaders() Answer head longer than %ld bytes",
                       kMaxHeadBytes);
      return HTTP_MALFORMED;
    }
    if (*text == '\0') return HTTP_OK;
    if (colon == nullptr) {
      RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.nocolon", 0, "header", text,
                 kEndOfParameters);
      return HTTP_MALFORMED;
    }
    *colon = '\0';
    char* name = TrimInPlace(text);
    char* value = colon + 1;
    while (platform::IsWhiteSpace(*value)) ++value;
    if (*name == '\0') {
      RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.emptyheader", 0,
                 kEndOfParameters);
      return HTTP_MALFORMED;
    }
    if (!StoreHeader(name, value)) {
      RaiseEvent(this, HTTP_EVENT_ERROR, "internal.httpbase.http.headbuffull", 0,
                 kEndOfParameters);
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
