// One accepted TCP connection: buffered reads of lines and counted bytes, complete writes.
// Every wait watches the relay's stop signal and the idle limit, so no peer can hold a
// thread past shutdown or (except on purpose, see HoldUntilPeerLeaves) forever.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "connection_roster.h"
#include "platform/socket.h"

namespace gw::relay {

enum class IoResult { Ok, Closed, Timeout, Stopped, TooLong, Failed };

class HttpConnection {
 public:
  // With a roster, the connection is on it from here until its descriptor closes.
  HttpConnection(platform::SocketHandle socket, const platform::StopEvent& stop, int idleTimeoutMs,
                 ConnectionRoster* roster = nullptr);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // One line ended by LF; the LF and a CR before it are dropped. TooLong when no LF comes
  // within maxBytes bytes. Closed when the peer closed before the line was complete.
  IoResult ReadLine(std::string& line, std::size_t maxBytes);
  IoResult ReadExact(std::string& out, std::size_t count);
  // True when every byte was sent.
  bool Write(std::string_view data);
  // Reads and drops whatever the peer sends, without a time limit, until it closes or
  // the relay stops.
  IoResult HoldUntilPeerLeaves();
  // Waits ms milliseconds; false when the relay stopped meanwhile.
  bool Pause(int ms) const;
  // The peer's TCP port (the client's local port); 0 when unknown.
  unsigned PeerPort() const;
  // Sends nothing more and closes at once.
  void Abort();
  // Ends sending, then reads and drops what the peer still sends (for a short while), so
  // that an answer refusing a request is not lost to a reset while the request arrives.
  void CloseGracefully();

 private:
  IoResult Fill(int timeoutMs);
  // One receive into the buffer; with `wait` false, Timeout when nothing is there.
  IoResult Receive(bool wait);
  // Takes the connection off the roster and closes its socket.
  void CloseDescriptor();

  platform::SocketHandle socket_;
  const platform::StopEvent& stop_;
  int idleTimeoutMs_;
  ConnectionRoster* roster_;
  std::string buffer_;
  std::size_t position_ = 0;
};

}  // namespace gw::relay
