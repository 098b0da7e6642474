// Checking HTTP Basic authorisation.
#include "basic_authorisation.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <vector>

namespace gw::relay {

namespace {

std::string Base64(const std::string& text) {
  std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

}  // namespace

bool IsAuthorised(const HttpRequest& request, const std::optional<Credentials>& expected) {
  if (!expected) return true;
  const std::string* header = request.Header("Authorization");
  constexpr std::string_view kScheme = "Basic ";
  if (!header || header->size() < kScheme.size() ||
      !EqualsNoCase(std::string_view(*header).substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  std::string_view given = std::string_view(*header).substr(kScheme.size());
  while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
  // Base64 of one text is unique, so comparing encoded forms compares the credentials;
  // the comparison takes the same time wherever the first difference lies.
  const std::string wanted = Base64(expected->user + ":" + expected->password);
  return given.size() == wanted.size() &&
         CRYPTO_memcmp(given.data(), wanted.data(), wanted.size()) == 0;
}

}  // namespace gw::relay
