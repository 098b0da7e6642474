// The shape of a resource table: dialog templates (controls with ids, texts, rectangles in
// dialog units and styles, in tab order) and the string table. The program carries the
// English table; a satellite library exports a table of the same shape as the symbol
// kResourceTableSymbol.
#pragma once

#include <cstdint>

namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

enum class ControlKind : std::uint8_t {
  Static,         // text, wraps at its width
  GroupBox,       // a frame with a title (a line when it is flat and untitled)
  Edit,           // a text field
  PushButton,
  AutoRadioButton,  // checks itself and clears the others of its dialog
  TabControl,
};

// Control styles (bit flags).
inline constexpr std::uint32_t kTabStop = 0x01;
inline constexpr std::uint32_t kBorder = 0x02;
inline constexpr std::uint32_t kAutoHScroll = 0x04;
inline constexpr std::uint32_t kPassword = 0x08;
inline constexpr std::uint32_t kMultiLine = 0x10;
inline constexpr std::uint32_t kReadOnly = 0x20;
inline constexpr std::uint32_t kVScroll = 0x40;
inline constexpr std::uint32_t kDefaultButton = 0x80;

// Dialog styles (bit flags).
inline constexpr std::uint32_t kPopup = 0x01;
inline constexpr std::uint32_t kChild = 0x02;
inline constexpr std::uint32_t kCaption = 0x04;
inline constexpr std::uint32_t kSystemMenu = 0x08;
inline constexpr std::uint32_t kModalFrame = 0x10;
inline constexpr std::uint32_t kVisible = 0x20;

// The id of controls that are never addressed (statics, group boxes).
inline constexpr int kNoId = -1;

struct DialogRect {
  short x, y, width, height;  // dialog units
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8; empty for none
  DialogRect place;
  std::uint32_t style;
};

struct DialogTemplate {
  int id;
  const char* caption;  // UTF-8; empty for none
  DialogRect place;
  std::uint32_t style;
  const ControlTemplate* controls;  // in tab order
  int controlCount;
};

struct StringResource {
  int id;
  const char* text;  // UTF-8
};

struct ResourceTable {
  const DialogTemplate* dialogs;
  int dialogCount;
  const StringResource* strings;
  int stringCount;
  // The language of the texts as the toolkit names its translations ("de"), so that the
  // toolkit's own texts (the buttons of message boxes) match them; empty: its own.
  const char* toolkitLanguage;
};

// The exported name of a satellite's table: `extern "C" const ResourceTable`.
inline constexpr const char* kResourceTableSymbol = "gatewright_resource_table";

// The program's own (English) table.
const ResourceTable& ProgramResourceTable();

// The table of a module: the program's own, or the satellite's export (an empty table when
// the satellite exports none, so that everything it lacks fails where it is loaded).
const ResourceTable& ResourceTableOf(const shell::ResourceModule& module);

// The dialog template `id` of the module; null when the module has none.
const DialogTemplate* FindDialogTemplate(const shell::ResourceModule& module, int id);

// Copies string `id` into `buffer`, cut at `size` - 1 bytes (never inside a UTF-8
// character), and returns the number of bytes copied; 0 with an empty buffer when the
// module has no such string.
int LoadResourceString(const shell::ResourceModule& module, int id, char* buffer, int size);

}  // namespace gw::ui
