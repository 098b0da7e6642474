// The request builder: items taken from the input (split at byte 0x01) go into the head;
// whatever they hold, no CR or LF of an item may reach the wire, so the head has exactly
// the lines the builder writes.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http/http_session.h"
#include "platform/text.h"

namespace {

std::vector<std::string> Items(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> items(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      items.emplace_back();
    } else if (data[i] != 0) {
      items.back() += static_cast<char>(data[i]);
    }
  }
  items.resize(7);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> item = Items(data, size);  // verb, path, version, 2 headers
  int ends[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  gw::http::CHTTPSession session;
  session.SetSocket(ends[0]);
  if (!item[2].empty()) session.SetVersion(item[2].c_str());
  const char* names[] = {item[3].c_str(), item[5].c_str(), nullptr};
  const char* values[] = {item[4].c_str(), item[6].c_str(), nullptr};
  const int rc = session.SendRequest(item[0].c_str(), item[1].c_str(), names, values, nullptr);
  session.CloseSocket(0);

  std::string wire;
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  char chunk[4096];
  for (ssize_t got; (got = read(ends[1], chunk, sizeof chunk)) > 0;) wire.append(chunk, got);
  close(ends[1]);

  if (rc != gw::http::HTTP_OK) {
    FUZZ_CHECK(wire.empty());  // a refused head sends nothing
    return 0;
  }
  const bool callerHost =
      gw::platform::EqualsNoCase(names[0], "Host") || gw::platform::EqualsNoCase(names[1], "Host");
  // Request line, the Host line unless a header gives it, two headers, the blank line.
  const std::size_t lines = 1 + (callerHost ? 0 : 1) + 2 + 1;
  std::size_t lineEnds = 0;
  for (std::size_t at = 0; (at = wire.find("\r\n", at)) != std::string::npos; at += 2) ++lineEnds;
  FUZZ_CHECK(lineEnds == lines);
  std::string withoutLineEnds;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire.compare(i, 2, "\r\n") == 0) {
      ++i;
      continue;
    }
    withoutLineEnds += wire[i];
  }
  FUZZ_CHECK(withoutLineEnds.find_first_of("\r\n") == std::string::npos);
  FUZZ_CHECK(wire.size() >= 4 && wire.compare(wire.size() - 4, 4, "\r\n\r\n") == 0);
  return 0;
}
