// The HTTP response reader over a socket pair: the peer's bytes, then its close. Status
// lines, header lines, interim answers and the body must never crash, hang or overrun.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "http/http_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // What fits the socket's buffer without a second thread.
  if (size > 100000) return 0;
  int ends[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  FUZZ_CHECK(write(ends[0], data, size) == static_cast<ssize_t>(size) || size == 0);
  close(ends[0]);

  gw::http::CHTTPSession session;
  session.SetSocket(ends[1]);
  int status = 0;
  int rc = gw::http::HTTP_OK;
  for (int answer = 0; answer < 200 && rc == gw::http::HTTP_OK; ++answer) {
    rc = session.ReadResponse(&status, 0);
    if (rc != gw::http::HTTP_OK || status >= 200) break;
  }
  if (rc == gw::http::HTTP_OK) {
    FUZZ_CHECK(status >= 100 && status <= 600);
    int index = 0;
    const char* name = nullptr;
    const char* value = nullptr;
    int headers = 0;
    while (session.NextHeader(&index, &name, &value, nullptr) == 1) {
      FUZZ_CHECK(name != nullptr && value != nullptr && *name != '\0');
      ++headers;
    }
    FUZZ_CHECK(headers <= gw::http::CHTTPSession::kMaxHeaders);
    session.GetHeader("Content-Length");
    session.GetProxyRealm();
    char body[512];
    int received = 0;
    while (session.Read(body, sizeof body, &received, 0) == gw::http::HTTP_OK && received > 0) {
      FUZZ_CHECK(received <= static_cast<int>(sizeof body));
    }
  }
  session.CloseSocket(1);
  return 0;
}
