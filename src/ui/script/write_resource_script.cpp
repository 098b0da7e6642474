// The resource script writer: writes a resource table (the program's English one, or the
// German satellite's) as the text of a Windows resource script, which windres compiles
// into the program and into DEUgwrt.dll. Built for and run on the build machine, so that
// the tables stay the one source of every dialog and string.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/resource_table.h"

namespace gw::ui {

extern "C" const ResourceTable gatewright_resource_table;  // the German satellite's

namespace {

// A text as a script's string literal: quotes doubled, backslashes escaped, UTF-8 kept
// (the script declares its code page). In control texts '&' marks a mnemonic: doubled, it
// shows as itself.
std::string Literal(const char* text, bool control) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"') out += "\"\"";
    else if (*c == '\\') out += "\\\\";
    else if (*c == '&' && control) out += "&&";
    else out += *c;
  }
  return out + "\"";
}

struct StyleName {
  std::uint32_t flag;
  const char* name;
};

constexpr StyleName kDialogStyles[] = {
    {kPopup, "WS_POPUP"},           {kChild, "WS_CHILD"},          {kCaption, "WS_CAPTION"},
    {kSystemMenu, "WS_SYSMENU"},    {kModalFrame, "DS_MODALFRAME"}, {kVisible, "WS_VISIBLE"},
};

constexpr StyleName kControlStyles[] = {
    {kTabStop, "WS_TABSTOP"},   {kBorder, "WS_BORDER"},     {kAutoHScroll, "ES_AUTOHSCROLL"},
    {kPassword, "ES_PASSWORD"}, {kMultiLine, "ES_MULTILINE"}, {kReadOnly, "ES_READONLY"},
    {kVScroll, "WS_VSCROLL"},
};

template <std::size_t N>
std::string Styles(std::string styles, std::uint32_t flags, const StyleName (&names)[N]) {
  for (const StyleName& style : names) {
    if ((flags & style.flag) != 0) styles += " | " + std::string(style.name);
  }
  return styles;
}

// The window class of a control and the styles of its kind.
std::string ClassAndStyles(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::Static:
      return "\"STATIC\", SS_LEFT";
    case ControlKind::GroupBox:
      return "\"BUTTON\", BS_GROUPBOX";
    case ControlKind::Edit:
      return "\"EDIT\", ES_LEFT";
    case ControlKind::PushButton:
      return (control.style & kDefaultButton) != 0 ? "\"BUTTON\", BS_DEFPUSHBUTTON"
                                                    : "\"BUTTON\", BS_PUSHBUTTON";
    case ControlKind::AutoRadioButton:
      return "\"BUTTON\", BS_AUTORADIOBUTTON";
    case ControlKind::TabControl:
      // The pages lie on it: it paints around them.
      return "\"SysTabControl32\", TCS_TABS | WS_CLIPSIBLINGS";
  }
  return "\"STATIC\", 0";
}

bool IsRadio(const DialogTemplate& dialog, int index) {
  return index >= 0 && index < dialog.controlCount &&
         dialog.controls[index].kind == ControlKind::AutoRadioButton;
}

void WriteDialog(std::FILE* out, const DialogTemplate& dialog) {
  const DialogRect& p = dialog.place;
  std::fprintf(out, "%d DIALOGEX %d, %d, %d, %d\n", dialog.id, p.x, p.y, p.width, p.height);
  std::fprintf(out, "STYLE %s\n", Styles("DS_SETFONT", dialog.style, kDialogStyles).c_str());
  if (dialog.caption[0] != '\0') {
    std::fprintf(out, "CAPTION %s\n", Literal(dialog.caption, false).c_str());
  }
  std::fputs("FONT 8, \"MS Shell Dlg\"\nBEGIN\n", out);
  for (int i = 0; i < dialog.controlCount; ++i) {
    const ControlTemplate& control = dialog.controls[i];
    std::string styles = Styles(ClassAndStyles(control), control.style, kControlStyles);
    // A run of radio buttons is one group (the arrow keys move in it, a click clears the
    // others), and the control after it starts the next.
    if (IsRadio(dialog, i) != IsRadio(dialog, i - 1)) styles += " | WS_GROUP";
    const DialogRect& r = control.place;
    std::fprintf(out, "  CONTROL %s, %d, %s, %d, %d, %d, %d\n", Literal(control.text, true).c_str(),
                 control.id, styles.c_str(), r.x, r.y, r.width, r.height);
  }
  std::fputs("END\n\n", out);
}

// With the C library's files: the platform layer is built for the program's system, not for
// the build machine this runs on.
int Write(const ResourceTable& table, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  const bool german = std::strcmp(table.toolkitLanguage, "de") == 0;
  std::fputs("// Written by write_resource_script from a resource table: change the table, not "
             "this file.\n#pragma code_page(65001)\n#include <windows.h>\n#include <commctrl.h>\n\n",
             out);
  std::fprintf(out, "LANGUAGE %s\n\n",
               german ? "LANG_GERMAN, SUBLANG_GERMAN" : "LANG_ENGLISH, SUBLANG_ENGLISH_US");
  for (int i = 0; i < table.dialogCount; ++i) WriteDialog(out, table.dialogs[i]);
  std::fputs("STRINGTABLE\nBEGIN\n", out);
  for (int i = 0; i < table.stringCount; ++i) {
    std::fprintf(out, "  %d, %s\n", table.strings[i].id,
                 Literal(table.strings[i].text, false).c_str());
  }
  std::fputs("END\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

}  // namespace gw::ui

// write_resource_script program|german <file.rc>
int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "program") != 0 && std::strcmp(argv[1], "german") != 0)) {
    std::fputs("usage: write_resource_script program|german <file.rc>\n", stderr);
    return 2;
  }
  const bool program = std::strcmp(argv[1], "program") == 0;
  return gw::ui::Write(program ? gw::ui::ProgramResourceTable() : gw::ui::gatewright_resource_table,
                       argv[2]);
}
