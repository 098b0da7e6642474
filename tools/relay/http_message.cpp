// Reading HTTP/1.1 requests and writing answers.
#include "http_message.h"

#include <algorithm>
#include <cctype>

namespace gw::relay {

namespace {

// Casts through unsigned char first, because std::tolower on a negative char (any byte above 0x7F
// where char is signed) is undefined.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A token character is printable ASCII other than space, and none of the listed delimiters; tabs
// and control bytes fall below 0x21, and DEL is 0x7F.
bool IsTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F &&
         std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// An empty string is never a token, so an empty method or an empty header name is refused.
bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// The path of a target: an absolute URL loses scheme and authority, any target its query.
bool TargetPath(std::string_view target, std::string& path) {
  std::string_view rest = target;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (rest.size() >= scheme.size() && EqualsNoCase(rest.substr(0, scheme.size()), scheme)) {
      rest.remove_prefix(scheme.size());
      std::size_t end = rest.find_first_of("/?");
      if (end == 0) return false;  // no authority
      rest = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
      break;
    }
  }
  if (rest.empty()) return false;
  if (rest.front() == '?') {
    path.assign(1, '/');  // not = "/": g++ 12 warns falsely (-Wrestrict) on that at -O2
    return true;
  }
  if (rest.front() != '/') return false;
  path = std::string(rest.substr(0, rest.find('?')));
  return true;
}

ReadResult Refuse(int status, std::string message) {
  return ReadResult{IoResult::Ok, RequestError{status, std::move(message)}};
}

// Splits at the first and the last space, so "GET / HTTP/1.1" gives GET, "/", HTTP/1.1; a target
// with an inner space ("GET /a b HTTP/1.1") is caught by the blank check, and two adjacent spaces
// leave the target empty.
bool ParseRequestLine(const std::string& line, HttpRequest& out) {
  std::size_t first = line.find(' ');
  std::size_t last = line.rfind(' ');
  if (first == std::string::npos || first == last) return false;
  out.method = line.substr(0, first);
  out.target = line.substr(first + 1, last - first - 1);
  out.version = line.substr(last + 1);
  return IsToken(out.method) && !out.target.empty() &&
         out.target.find_first_of(" \t") == std::string::npos;
}

// A Content-Length value: digits only, no sign, at most the limit.
std::optional<std::size_t> ParseLength(std::string_view text, std::size_t limit) {
  // Nineteen digits stay below 2^64, so the sum cannot wrap where size_t has 64 bits. Any value
  // over the limit comes back as limit + 1, so the caller can tell a body that is too large (413)
  // from a malformed value (400).
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value > limit) return limit + 1;
  return value;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// An empty needle matches at `from` itself, for example position 3 for FindNoCase("abcdef", "",
// 3); a `from` past the end gives npos rather than an out-of-range iterator.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                        needle.begin(), needle.end(),
                        [](char x, char y) { return Lower(x) == Lower(y); });
  return it == haystack.end() && !needle.empty() ? std::string_view::npos
                                                 : static_cast<std::size_t>(it - haystack.begin());
}

const std::string* HttpRequest::Header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (EqualsNoCase(h.name, name)) return &h.value;
  }
  return nullptr;
}

// HTTP/1.0 keeps the connection only when asked to with keep-alive; any other version keeps it
// unless the word close appears anywhere in the Connection value.
bool HttpRequest::KeepAlive() const {
  const std::string* connection = Header("Connection");
  if (version == "HTTP/1.0") {
    return connection && FindNoCase(*connection, "keep-alive") != std::string::npos;
  }
  return !(connection && FindNoCase(*connection, "close") != std::string::npos);
}

ReadResult ReadRequest(HttpConnection& connection, const HttpLimits& limits, HttpRequest& out) {
  // Resets out, so a refused or failed read never leaves fields from the previous request on a
  // kept-alive connection.
  out = HttpRequest{};
  std::size_t budget = limits.maxHeadBytes;
  std::string line;
  // Stray line ends between requests are tolerated, within the head's budget.
  do {
    IoResult r = connection.ReadLine(line, budget);
    if (r == IoResult::TooLong) return Refuse(414, "request line too long");
    if (r != IoResult::Ok) return ReadResult{r, std::nullopt};
    // Each line is charged its length plus one for the dropped line end: with the 16384-byte
    // default, a 20-character request line leaves 16363 bytes for the headers. When only empty
    // lines fill the budget, the empty line falls through and is refused as malformed.
    budget -= std::min(budget, line.size() + 1);
  } while (line.empty() && budget > 0);
  out.requestLine = line;
  if (!ParseRequestLine(line, out)) return Refuse(400, "malformed request line");
  if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") {
    return Refuse(505, "unsupported HTTP version");
  }
  if (!TargetPath(out.target, out.path)) return Refuse(400, "malformed request target");

  for (;;) {
    // The remaining budget is also the longest line ReadLine accepts, so an over-long header line
    // and a head whose sum is too big both end in 431.
    if (budget == 0) return Refuse(431, "request head too large");
    IoResult r = connection.ReadLine(line, budget);
    if (r == IoResult::TooLong) return Refuse(431, "request head too large");
    if (r != IoResult::Ok) return ReadResult{r, std::nullopt};
    budget -= std::min(budget, line.size() + 1);
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return Refuse(400, "folded header line");
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return Refuse(400, "header line without colon");
    std::string_view name(line.data(), colon);
    if (!IsToken(name)) return Refuse(400, "malformed header name");
    if (out.headers.size() == limits.maxHeaders) return Refuse(431, "too many header lines");
    out.headers.push_back(
        {std::string(name), std::string(TrimBlanks(std::string_view(line).substr(colon + 1)))});
  }

  // Refused before any body is read, so a chunked body is never mistaken for the next request.
  if (out.Header("Transfer-Encoding")) return Refuse(501, "transfer codings are not supported");
  std::optional<std::size_t> length;
  for (const HttpHeader& h : out.headers) {
    if (!EqualsNoCase(h.name, "Content-Length")) continue;
    std::optional<std::size_t> value = ParseLength(h.value, limits.maxBodyBytes);
    // Repeated Content-Length headers are accepted only when they agree. Two over-limit values
    // both read as limit + 1, so they agree and end in 413 below.
    if (!value || (length && *length != *value)) return Refuse(400, "bad Content-Length");
    length = value;
  }
  if (length && *length > limits.maxBodyBytes) return Refuse(413, "request body too large");
  if (length && *length > 0) {
    // A client that waits for leave before sending its body gets it.
    const std::string* expect = out.Header("Expect");
    // The interim 100 answer is sent only for a non-empty body and only when Expect is exactly
    // 100-continue in any letter case; a failed write ends the read with no answer to give.
    if (expect && EqualsNoCase(*expect, "100-continue") &&
        !connection.Write("HTTP/1.1 100 Continue\r\n\r\n")) {
      return ReadResult{IoResult::Failed, std::nullopt};
    }
    IoResult r = connection.ReadExact(out.body, *length);
    if (r != IoResult::Ok) return ReadResult{r, std::nullopt};
  }
  return ReadResult{};
}

// Any status not listed gets "Unknown" as its reason.
std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

HttpAnswer TextAnswer(int status, std::string_view contentType, std::string body) {
  HttpAnswer answer;
  answer.status = status;
  answer.reason = std::string(ReasonPhrase(status));
  answer.headers.push_back({"Content-Type", std::string(contentType)});
  answer.body = std::move(body);
  return answer;
}

}  // namespace gw::relay
