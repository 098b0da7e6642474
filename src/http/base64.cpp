// Base64 encoding and decoding, and the Basic credentials built from them.
#include "http/base64.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace gw::http {

namespace {

// Each character's index in this table is its 6-bit value, and SextetOf maps each character back
// to that same index.
constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1 for anything else ('=' included).
int SextetOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int Base64Encode(char* out, unsigned outSize, const unsigned char* in, unsigned inLength) {
  if (inLength == 0) return 0;
  // The size is computed in 64 bits so that 4 * (inLength + 2) cannot wrap; for 5 input bytes it
  // is 4 * 2 + 1 = 9.
  const std::uint64_t required = 4 * ((std::uint64_t{inLength} + 2) / 3) + 1;
  if (out == nullptr || in == nullptr || outSize < required) {
    // The size is capped at INT_MAX so a result too large for int still comes back non-zero.
    return required > INT_MAX ? INT_MAX : static_cast<int>(required);
  }
  char* p = out;
  unsigned i = 0;
  for (; i + 3 <= inLength; i += 3) {
    // Three bytes make 24 bits, which are read out as four 6-bit alphabet indexes, high bits
    // first.
    const std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    *p++ = kAlphabet[(group >> 18) & 63];
    *p++ = kAlphabet[(group >> 12) & 63];
    *p++ = kAlphabet[(group >> 6) & 63];
    *p++ = kAlphabet[group & 63];
  }
  const unsigned rest = inLength - i;
  if (rest > 0) {
    // The one or two bytes left are padded with zero bits, and '=' fills each missing character;
    // "a:b" gives "YTpi", while a lone byte gives two characters and "==".
    const std::uint32_t group = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
    *p++ = kAlphabet[(group >> 18) & 63];
    *p++ = kAlphabet[(group >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *p++ = '=';
  }
  *p = '\0';
  return 0;
}

int Base64Decode(unsigned char* out, unsigned* capacity, const char* in, unsigned inLength) {
  if (capacity == nullptr) return 0;
  const unsigned given = out == nullptr ? 0 : *capacity;
  if (in == nullptr) {
    *capacity = 0;
    return 0;
  }
  const std::size_t length = inLength == 0 ? std::strlen(in) : inLength;
  unsigned total = 0;
  auto emit = [&](unsigned char byte) {
    // With a null `out`, `given` is 0, so nothing is stored and the call only counts the decoded
    // length.
    if (total < given) out[total] = byte;
    ++total;
  };
  std::uint32_t group = 0;
  int sextets = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int value = SextetOf(static_cast<unsigned char>(in[i]));
    // Skipped characters do not break a group, so padding or line breaks between characters are
    // passed over.
    if (value < 0) continue;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++sextets == 4) {
      emit(static_cast<unsigned char>(group >> 16));
      emit(static_cast<unsigned char>(group >> 8));
      emit(static_cast<unsigned char>(group));
      group = 0;
      sextets = 0;
    }
  }
  // A partial group of n characters carries (6 * n) / 8 whole bytes, high bits first.
  const int partialBytes = (6 * sextets) / 8;
  // This left-aligns the partial bits as in a full group; 3 sextets make 18 bits, shifted by 6,
  // and give 2 bytes.
  group <<= 6 * (4 - sextets);
  for (int k = 0; k < partialBytes; ++k) emit(static_cast<unsigned char>(group >> (16 - 8 * k)));
  *capacity = total;
  if (total <= given) return 0;
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int MakeBasicCredentials(char* out, unsigned outSize, const char* user, const char* password) {
  if (out == nullptr || user == nullptr || password == nullptr) return 1;
  std::string joined = user;
  joined += ':';
  joined += password;
  const auto* bytes = reinterpret_cast<const unsigned char*>(joined.data());
  return Base64Encode(out, outSize, bytes, static_cast<unsigned>(joined.size())) == 0 ? 0 : 1;
}

}  // namespace gw::http
