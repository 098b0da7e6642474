// Base64Decode with every capacity, and MakeBasicCredentials, which must decode back to
// "user:password".
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http/base64.h"

// Each run decodes the raw input into buffers of many capacities, then builds Basic credentials
// from it and checks they decode back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  unsigned needed = 0;
  // With a null output this call only measures: `needed` gets the full decoded length, which the
  // second call must report again.
  gw::http::Base64Decode(nullptr, &needed, text.data(), static_cast<unsigned>(text.size()));
  // The capacity runs from 0 to needed + 1, so buffers that are too small and ones that fit are
  // both tried. For example, needed 6 and data[0] 200 give 200 % 8 = 4, two bytes short. Empty
  // input gives 0.
  const unsigned capacity = size > 0 ? data[0] % (needed + 2) : 0;
  // The one byte past the capacity is a 0xAB guard that the decoder must leave alone.
  std::vector<unsigned char> out(capacity + 1, 0xAB);
  unsigned count = capacity;
  const int rc =
      gw::http::Base64Decode(out.data(), &count, text.data(), static_cast<unsigned>(text.size()));
  FUZZ_CHECK(count == needed);
  // The return is 0 when the output fits and the needed length when it does not.
  FUZZ_CHECK(rc == (needed > capacity ? static_cast<int>(needed) : 0));
  FUZZ_CHECK(out[capacity] == 0xAB);  // nothing past the capacity

  // The credentials: user up to the first NUL, password up to the next.
  const std::string user = fuzz_support::AsText(data, size);
  // When `user` is shorter than the input, a NUL ended it and the password starts just after that
  // NUL.
  const std::string rest = user.size() < size ? text.substr(user.size() + 1) : std::string();
  const std::string password = rest.substr(0, rest.find('\0'));
  char credentials[512];
  if (gw::http::MakeBasicCredentials(credentials, sizeof credentials, user.c_str(),
                                     password.c_str()) == 0) {
    std::vector<unsigned char> plain(sizeof credentials);
    unsigned length = static_cast<unsigned>(plain.size());
    // A source length of 0 is passed here, and the check expects the whole credentials string to
    // decode.
    FUZZ_CHECK(gw::http::Base64Decode(plain.data(), &length, credentials, 0) == 0);
    FUZZ_CHECK(std::string(plain.begin(), plain.begin() + length) == user + ":" + password);
  } else {
    // A refusal is allowed only when the Base64 of user:password plus its NUL would overflow. For
    // example, 380 bytes of user and password give 4*127+1 = 509, which fits in 512, so a refusal
    // there is a finding.
    FUZZ_CHECK(4 * ((user.size() + 1 + password.size() + 2) / 3) + 1 > sizeof credentials);
  }
  return 0;
}
