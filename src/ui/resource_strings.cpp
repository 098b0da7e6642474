// Strings of a resource module from its resource table (on Windows the module's own
// string resources are read instead: win32/resource_strings.cpp).
#include "platform/unicode_text.h"
#include "shell/resource_module.h"
#include "ui/resource_table.h"

namespace gw::ui {

int LoadResourceString(const shell::ResourceModule& module, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  const ResourceTable& table = ResourceTableOf(module);
  for (int i = 0; i < table.stringCount; ++i) {
    if (table.strings[i].id == id) return static_cast<int>(platform::CopyCutAtCharacter(buffer, static_cast<std::size_t>(size),
                                                          table.strings[i].text));
  }
  return 0;
}

}  // namespace gw::ui
