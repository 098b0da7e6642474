// HTTP/1.1 requests as the relay receives them and the answers it gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_connection.h"

namespace gw::relay {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string requestLine;  // as received, for the log
  std::string method;
  std::string target;  // absolute URL or path, as received
  std::string path;    // target without scheme and authority, before any '?'
  std::string version;
  std::vector<HttpHeader> headers;
  std::string body;

  // The first header of that name (letter case ignored), or null.
  const std::string* Header(std::string_view name) const;
  // Whether the peer wants the connection kept for another request.
  bool KeepAlive() const;
};

struct HttpLimits {
  std::size_t maxHeadBytes = 16 * 1024;
  std::size_t maxHeaders = 100;
  std::size_t maxBodyBytes = 8 * 1024 * 1024;
};

// Why bytes received were not an acceptable request, as the answer to send back.
struct RequestError {
  int status;
  std::string message;
};

struct ReadResult {
  IoResult io = IoResult::Ok;         // Ok when a request (or a RequestError) is complete
  std::optional<RequestError> error;  // set when io is Ok but the request is refused
};

// Reads one request. Empty lines before the request line are skipped. A peer that closes
// or idles before its first byte gives Closed or Timeout with no error.
ReadResult ReadRequest(HttpConnection& connection, const HttpLimits& limits, HttpRequest& out);

struct HttpAnswer {
  int status = 200;
  std::string reason;
  std::vector<HttpHeader> headers;  // besides Content-Length, which the writer adds
  std::string body;
};

HttpAnswer TextAnswer(int status, std::string_view contentType, std::string body);
std::string_view ReasonPhrase(int status);

// Without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Position of needle in haystack from `from` on, letter case ignored; npos when absent.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

}  // namespace gw::relay
