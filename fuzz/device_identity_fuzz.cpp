// The device identity: GUID text (what parses formats and parses back to the same bytes)
// and the "Device ID" value of DIVAVOZ.CFG, cut to every size.
#include <cstring>
#include <string>

#include "enrol/device_identity.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz_support::AsText(data, size);
  unsigned char bytes[16];
  if (gw::enrol::ParseGuidText(bytes, text.c_str()) == 0) {
    char formatted[gw::enrol::kGuidTextSize];
    gw::enrol::FormatGuid(bytes, formatted);
    FUZZ_CHECK(std::strlen(formatted) == 36);
    unsigned char again[16];
    FUZZ_CHECK(gw::enrol::ParseGuidText(again, formatted) == 0);
    FUZZ_CHECK(std::memcmp(bytes, again, sizeof bytes) == 0);
  }

  static fuzz_support::MemoryFile inventory;
  inventory.Set(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& path = inventory.Path();
  for (unsigned outSize : {1u, 2u, 40u, 256u}) {
    char out[257];
    std::memset(out, 'U', sizeof out);
    if (gw::enrol::ReadDeviceIdValue(out, outSize, path.c_str()) == 0) {
      FUZZ_CHECK(std::strlen(out) < outSize);
    } else {
      FUZZ_CHECK(out[0] == 'U');  // untouched
    }
    FUZZ_CHECK(out[outSize] == 'U');
  }
  return 0;
}
