// Standard Base64 (capital letters, small letters, digits, '+' and '/', '=' padding) and
// the Basic credentials built from it for proxy and web-service authorisation.
#pragma once

namespace gw::http {

// Encodes `inLength` bytes of `in` into `out` as NUL-terminated text.
// An input length of 0 writes nothing and returns 0. When `outSize` is smaller than the
// required size (4 * ceil(inLength / 3) + 1, terminator included) nothing is written and
// the required size is returned; otherwise the text is written and 0 is returned.
int Base64Encode(char* out, unsigned outSize, const unsigned char* in, unsigned inLength);

// Decodes `inLength` characters of `in` (0: up to its NUL) into `out`. Characters outside
// the alphabet ('=' included) are skipped; a final partial group of n characters gives
// (6 * n) / 8 bytes. Bytes beyond `*capacity` are counted but not stored. On return
// `*capacity` holds the number of bytes the input decodes to; the result is that number
// when it exceeds the capacity given, else 0.
int Base64Decode(unsigned char* out, unsigned* capacity, const char* in, unsigned inLength);

// Writes the Base64 of user + ":" + password into `out`. Returns 1 when a pointer is null
// or the text with its NUL would exceed `outSize`, else 0.
int MakeBasicCredentials(char* out, unsigned outSize, const char* user, const char* password);

}  // namespace gw::http
