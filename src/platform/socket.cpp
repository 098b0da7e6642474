// The parts of the socket functions that are the same on both systems.
#include "platform/socket.h"

#include <charconv>

namespace gw::platform {

void FormatDottedAddress(Ipv4Address address, char* out) {
  // Written for every connection, so without the cost of a printf.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  for (int i = 0; i < 4; ++i) {
    out = std::to_chars(out, out + 3, bytes[i]).ptr;
    *out++ = i < 3 ? '.' : '\0';
  }
}

}  // namespace gw::platform
