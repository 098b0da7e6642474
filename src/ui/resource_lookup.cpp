// Finding dialogs and strings in the table of a resource module.
#include <cstring>

#include "shell/resource_module.h"
#include "ui/resource_table.h"

namespace {

constexpr ResourceTable kEmptyTable{nullptr, 0, nullptr, 0};

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 character.
std::size_t CutLength(const char* text, std::size_t limit) {
  std::size_t length = std::strlen(text);
  if (length <= limit) return length;
  length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

const ResourceTable& ResourceTableOf(const ResourceModule& module) {
  if (module.IsProgram()) return ProgramResourceTable();
  const auto* table = static_cast<const ResourceTable*>(module.Symbol(kResourceTableSymbol));
  return table != nullptr ? *table : kEmptyTable;
}

const DialogTemplate* FindDialogTemplate(const ResourceModule& module, int id) {
  const ResourceTable& table = ResourceTableOf(module);
  for (int i = 0; i < table.dialogCount; ++i) {
    if (table.dialogs[i].id == id) return &table.dialogs[i];
  }
  return nullptr;
}

int LoadResourceString(const ResourceModule& module, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  const ResourceTable& table = ResourceTableOf(module);
  for (int i = 0; i < table.stringCount; ++i) {
    if (table.strings[i].id != id) continue;
    const std::size_t length = CutLength(table.strings[i].text, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, table.strings[i].text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  return 0;
}
