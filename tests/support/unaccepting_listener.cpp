// A listening loopback socket whose queue is full, so that connects to it hang.
#include "support/unaccepting_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

// With a queue of 0 the system holds one connection for accepting; a few more make sure
// that every further handshake is dropped.
constexpr int kFillers = 3;

}  // namespace

UnacceptingListener::UnacceptingListener() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listener_, 0) != 0) {
    return;
  }
  for (int i = 0; i < kFillers; ++i) {
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (filler < 0) return;
    fillers_.push_back(filler);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress
  }
  address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

UnacceptingListener::~UnacceptingListener() {
  for (const int filler : fillers_) close(filler);
  if (listener_ >= 0) close(listener_);
}

}  // namespace test_support
