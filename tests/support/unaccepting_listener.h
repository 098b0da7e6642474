// A gateway that never takes a connection: a loopback socket that listens but never
// accepts, with its queue of waiting connections filled, so that a client's connect to
// it neither succeeds nor fails until the client's system gives up (minutes).
#pragma once

#include <string>
#include <vector>

namespace test_support {

class UnacceptingListener {
 public:
  UnacceptingListener();
  ~UnacceptingListener();
  UnacceptingListener(const UnacceptingListener&) = delete;
  UnacceptingListener& operator=(const UnacceptingListener&) = delete;

  // "127.0.0.1:port"; empty when the socket could not be set up.
  const std::string& Address() const { return address_; }

 private:
  int listener_ = -1;
  std::vector<int> fillers_;  // connections that fill the queue
  std::string address_;
};

}  // namespace test_support
