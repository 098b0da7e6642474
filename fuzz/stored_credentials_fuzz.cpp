// The stored-credentials reader over any file content.
#include <string>

#include "enrol/stored_credentials.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::MemoryFile stored;
  stored.Set(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string user = "u";
  std::string password = "p";
  gw::enrol::ReadStoredCredentials(stored.Path().c_str(), user, password);
  // Both come from the first line's decoded bytes, so neither can be longer than it.
  FUZZ_CHECK(user.size() <= size && password.size() <= size);
  return 0;
}
