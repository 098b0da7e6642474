// The registry file reader and its lookups: the file as the machine's registry, parsed in
// memory and read through the lookups the program makes (one a run), with small and large
// buffers.
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/registry_file.h"

namespace {

struct Lookup {
  gw::platform::RegistryHive hive;
  const char* key;
  const char* value;
};

constexpr Lookup kLookups[] = {
    {gw::platform::RegistryHive::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\TBX8",
     "ImagePath"},
    {gw::platform::RegistryHive::LocalMachine, "SOFTWARE\\Marlo\\Corvane\\CVWM", "CoreServer"},
    {gw::platform::RegistryHive::LocalMachine, "SOFTWARE\\Corvane\\Fleetwise\\Setup", "LogPath"},
    {gw::platform::RegistryHive::LocalMachine, "SOFTWARE\\Corvane\\Common Api", "UniqueID"},
    {gw::platform::RegistryHive::CurrentUser, "Software\\Marlo", nullptr},
    {gw::platform::RegistryHive::LocalMachine, "a", "b"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, values] : gw::platform::ParseRegistryFile(bytes)) {
    // A hive's own key is "lm" or "cu"; the keys below it follow a backslash.
    FUZZ_CHECK(key == "lm" || key == "cu" || key.rfind("lm\\", 0) == 0 ||
               key.rfind("cu\\", 0) == 0);
    FUZZ_CHECK(key == gw::platform::LowerAscii(key));
    for (const auto& [name, value] : values) FUZZ_CHECK(name == gw::platform::LowerAscii(name));
  }

  // The machine's registry file is a link to a memory file.
  static fuzz_support::MemoryFile registry("etc/corvane/registry.reg");
  registry.Set(bytes);
  // One lookup a run, with one buffer size, both chosen by the input's size: each lookup
  // loads and parses the whole file again, so all of them every run would spend the
  // run's time on the parse, which the loop above already covers.
  const Lookup& lookup = kLookups[size % std::size(kLookups)];
  const unsigned bufferSizes[] = {1u, 8u, 260u};
  const unsigned bufferSize = bufferSizes[size / std::size(kLookups) % std::size(bufferSizes)];
  char text[260];
  if (gw::platform::ReadRegistryText(lookup.hive, lookup.key, lookup.value, text, bufferSize)) {
    FUZZ_CHECK(std::char_traits<char>::length(text) < bufferSize);
  } else {
    FUZZ_CHECK(text[0] == '\0');
  }
  unsigned needed = 0;
  gw::platform::RegistryType type{};
  if (gw::platform::ReadRegistryValue(lookup.hive, lookup.key, lookup.value, nullptr, &needed,
                                      &type)) {
    std::string value(needed, '\0');
    unsigned got = needed;
    FUZZ_CHECK(gw::platform::ReadRegistryValue(lookup.hive, lookup.key, lookup.value, value.data(),
                                               &got, &type));
    FUZZ_CHECK(got == needed);
  }
  gw::platform::RegistryKeyExists(lookup.hive, lookup.key);
  return 0;
}
