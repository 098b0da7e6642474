// Finding dialogs in the table of a resource module.
#include "shell/resource_module.h"
#include "ui/resource_table.h"

namespace gw::ui {

namespace {

// With both counts zero, every search in this table finds nothing, so a satellite without an
// exported table fails each lookup instead of reading through a null pointer.
constexpr ResourceTable kEmptyTable{nullptr, 0, nullptr, 0, ""};

}  // namespace

const ResourceTable& ResourceTableOf(const shell::ResourceModule& module) {
  if (module.IsProgram()) return ProgramResourceTable();
  const auto* table = static_cast<const ResourceTable*>(module.Symbol(kResourceTableSymbol));
  return table != nullptr ? *table : kEmptyTable;
}

// Linear search in table order: with duplicate ids the first one wins, and null comes back when no
// dialog matches.
const DialogTemplate* FindDialogTemplate(const shell::ResourceModule& module, int id) {
  const ResourceTable& table = ResourceTableOf(module);
  for (int i = 0; i < table.dialogCount; ++i) {
    if (table.dialogs[i].id == id) return &table.dialogs[i];
  }
  return nullptr;
}

}  // namespace gw::ui
