// The parts of the socket functions that are the same on both systems.
#include "platform/socket.h"

#include <charconv>
#include <cstring>

namespace gw::platform {

bool ParsePlainDotted(const char* text, Ipv4Address& address) {
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *text++ != '.') return false;
    unsigned value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9' && digits < 4; ++text, ++digits) {
      value = value * 10 + static_cast<unsigned>(*text - '0');
    }
    // A leading 0 makes the C library read octal.
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[-digits] == '0')) {
      return false;
    }
    bytes[i] = static_cast<unsigned char>(value);
  }
  if (*text != '\0') return false;
  std::memcpy(&address, bytes, sizeof address);  // network order: the bytes as written
  return true;
}

void FormatDottedAddress(Ipv4Address address, char* out) {
  // Written for every connection, so without the cost of a printf.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  for (int i = 0; i < 4; ++i) {
    out = std::to_chars(out, out + 3, bytes[i]).ptr;
    *out++ = i < 3 ? '.' : '\0';
  }
}

}  // namespace gw::platform
