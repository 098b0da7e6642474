// Tests of the Windows resources: what windres compiled from the resource scripts into the
// program and into DEUgwrt.dll holds every string and dialog of the resource tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/path.h"
#include "platform/text.h"
#include "shell/resource_module.h"
#include "ui/resource_table.h"
#include "ui/win32/windows_api.h"

namespace gw::ui {

// Declared extern "C" so that the name matches the symbol of the table's definition without C++
// mangling.
extern "C" const ResourceTable gatewright_resource_table;  // the German table

namespace {

// A test parameter: the name used in test names, the table holding the expected values, and a
// function that returns the module whose compiled resources must match that table.
struct Module {
  const char* name;
  const ResourceTable& table;
  const shell::ResourceModule& (*module)();
};

// The German satellite beside the test program, mapped as a data file, as the program
// maps it beside itself.
const shell::ResourceModule& German() {
  // The lambda runs once, the first time German() is called; the path is the program module's
  // folder followed by DEUgwrt.dll.
  static const shell::ResourceModule german = [] {
    const std::string path =
        platform::FolderOf(shell::ProgramResourceModule().Path()) + "DEUgwrt.dll";
    return shell::ResourceModule(path, platform::DynamicLibrary::LoadResources(path.c_str()));
  }();
  return german;
}

// Lets gtest show a parameter by its name in failure messages.
void PrintTo(const Module& module, std::ostream* out) { *out << module.name; }

const Module kModules[] = {
    {"program", ProgramResourceTable(), shell::ProgramResourceModule},
    {"german", gatewright_resource_table, German},
};

// Reads a compiled dialog template (the extended form that DIALOGEX makes).
class TemplateReader {
 public:
  explicit TemplateReader(const void* data) : at_(static_cast<const std::uint8_t*>(data)) {}
  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A name or an ordinal: the predefined control classes are ordinals.
  std::string NameOrOrdinal() {
    const auto first = Take<std::uint16_t>();
    // 0xFFFF marks an ordinal; 0x80, 0x81 and 0x82 are the predefined BUTTON, EDIT and STATIC
    // classes, and any other ordinal reads as "#ordinal".
    if (first == 0xFFFF) {
      switch (Take<std::uint16_t>()) {
        case 0x80: return "BUTTON";
        case 0x81: return "EDIT";
        case 0x82: return "STATIC";
        default: return "#ordinal";
      }
    }
    std::u16string text;
    // Otherwise first is already the string's first UTF-16 unit, and a first unit of 0 gives an
    // empty string; the loop consumes the terminator.
    for (char16_t c = first; c != 0; c = Take<char16_t>()) text += c;
    // wchar_t is 16 bits on Windows, so the UTF-16 units can be passed through unchanged.
    return Utf8Text(reinterpret_cast<const wchar_t*>(text.c_str()),
                    static_cast<int>(text.size()));
  }
  void AlignToDword(const void* base) {
    const auto offset = static_cast<std::size_t>(at_ - static_cast<const std::uint8_t*>(base));
    // The padding is measured from the template's start: an offset of 38 skips 2 bytes to reach
    // 40, while 40 skips (4 - 0) % 4 = 0.
    at_ += (4 - offset % 4) % 4;
  }

 private:
  const std::uint8_t* at_;
};

struct CompiledControl {
  std::uint32_t style;
  short x, y, width, height;
  std::uint32_t id;
  std::string className;
  std::string text;
};

struct CompiledDialog {
  std::uint32_t style;
  short x, y, width, height;
  std::string caption;
  std::vector<CompiledControl> controls;
};

bool ReadDialog(HINSTANCE module, int id, CompiledDialog& dialog) {
  // Returns false when the module holds no dialog with this id.
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (resource == nullptr) return false;
  const void* base = LockResource(LoadResource(module, resource));
  TemplateReader reader(base);
  // An extended template starts with version 1 followed by 0xFFFF, so a plain DLGTEMPLATE is
  // rejected here.
  if (reader.Take<std::uint16_t>() != 1 || reader.Take<std::uint16_t>() != 0xFFFF) return false;
  reader.Take<std::uint32_t>();  // help id
  reader.Take<std::uint32_t>();  // extended style
  dialog.style = reader.Take<std::uint32_t>();
  // The control count sits between the style and the position, and it bounds the loop over
  // controls.
  const auto count = reader.Take<std::uint16_t>();
  dialog.x = reader.Take<short>();
  dialog.y = reader.Take<short>();
  dialog.width = reader.Take<short>();
  dialog.height = reader.Take<short>();
  reader.NameOrOrdinal();  // menu
  reader.NameOrOrdinal();  // class
  dialog.caption = reader.NameOrOrdinal();
  // The font block is present only when DS_SETFONT is set; otherwise the first control follows the
  // caption directly.
  if ((dialog.style & DS_SETFONT) != 0) {
    reader.Take<std::uint16_t>();  // points
    reader.Take<std::uint16_t>();  // weight
    reader.Take<std::uint16_t>();  // italic, character set
    reader.NameOrOrdinal();        // typeface
  }
  for (int i = 0; i < count; ++i) {
    // Each control entry starts on a DWORD boundary counted from the template's base.
    reader.AlignToDword(base);
    CompiledControl control;
    reader.Take<std::uint32_t>();  // help id
    reader.Take<std::uint32_t>();  // extended style
    control.style = reader.Take<std::uint32_t>();
    control.x = reader.Take<short>();
    control.y = reader.Take<short>();
    control.width = reader.Take<short>();
    control.height = reader.Take<short>();
    control.id = reader.Take<std::uint32_t>();
    control.className = reader.NameOrOrdinal();
    control.text = reader.NameOrOrdinal();
    // Skips the stated number of creation-data bytes so that the next control is read from the
    // right place.
    const auto extra = reader.Take<std::uint16_t>();
    for (int b = 0; b < extra; ++b) reader.Take<std::uint8_t>();
    dialog.controls.push_back(control);
  }
  return true;
}

// The class and the type bits (the low four of a button's style) of each kind.
struct KindForm {
  ControlKind kind;
  const char* className;
  std::uint32_t type;
};

// One row per control kind; for the tab control a type of 0 means its low four style bits must be
// clear.
constexpr KindForm kKindForms[] = {
    {ControlKind::Static, "STATIC", SS_LEFT},
    {ControlKind::GroupBox, "BUTTON", BS_GROUPBOX},
    {ControlKind::Edit, "EDIT", ES_LEFT},
    {ControlKind::PushButton, "BUTTON", BS_PUSHBUTTON},
    {ControlKind::AutoRadioButton, "BUTTON", BS_AUTORADIOBUTTON},
    {ControlKind::TabControl, "SysTabControl32", 0},
};

// The table's style flags and the window styles they become.
struct FlagForm {
  std::uint32_t flag;
  std::uint32_t style;
};

// Used per control in the style check below; for controls other than edits only the WS_ rows are
// compared.
constexpr FlagForm kControlFlags[] = {
    {kTabStop, WS_TABSTOP},       {kBorder, WS_BORDER},     {kPassword, ES_PASSWORD},
    {kMultiLine, ES_MULTILINE},   {kReadOnly, ES_READONLY}, {kVScroll, WS_VSCROLL},
    {kAutoHScroll, ES_AUTOHSCROLL},
};

constexpr FlagForm kDialogFlags[] = {
    {kPopup, WS_POPUP},          {kChild, WS_CHILD},           {kCaption, WS_CAPTION},
    {kSystemMenu, WS_SYSMENU},   {kModalFrame, DS_MODALFRAME}, {kVisible, WS_VISIBLE},
};

class WindowsResourcesTest : public ::testing::TestWithParam<Module> {};

TEST_P(WindowsResourcesTest, EveryStringOfTheTableIsAStringResource) {
  const ResourceTable& table = GetParam().table;
  ASSERT_GT(table.stringCount, 0);
  for (int i = 0; i < table.stringCount; ++i) {
    char text[512];
    const int length = LoadResourceString(GetParam().module(), table.strings[i].id, text, 512);
    EXPECT_EQ(std::string(text), table.strings[i].text) << "string " << table.strings[i].id;
    EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(table.strings[i].text));
  }
  // missing starts as "x", so the check below shows whether the loader wrote an empty, terminated
  // text.
  char missing[8] = "x";
  EXPECT_EQ(LoadResourceString(GetParam().module(), 116, missing, 8), 0);
  EXPECT_EQ(std::string(missing), "");
}

TEST_P(WindowsResourcesTest, EveryDialogOfTheTableIsADialogResource) {
  const ResourceTable& table = GetParam().table;
  ASSERT_EQ(table.dialogCount, 4);
  for (int d = 0; d < table.dialogCount; ++d) {
    const DialogTemplate& expected = table.dialogs[d];
    SCOPED_TRACE(testing::Message() << "dialog " << expected.id);
    CompiledDialog dialog;
    ASSERT_TRUE(ReadDialog(ResourceInstance(GetParam().module()), expected.id, dialog));
    EXPECT_EQ(dialog.caption, expected.caption);
    EXPECT_EQ(dialog.x, expected.place.x);
    EXPECT_EQ(dialog.y, expected.place.y);
    EXPECT_EQ(dialog.width, expected.place.width);
    EXPECT_EQ(dialog.height, expected.place.height);
    for (const FlagForm& f : kDialogFlags) {
      EXPECT_EQ((dialog.style & f.style) == f.style, (expected.style & f.flag) != 0)
          << "style flag " << f.flag;
    }
    ASSERT_EQ(dialog.controls.size(), static_cast<std::size_t>(expected.controlCount));
    for (int c = 0; c < expected.controlCount; ++c) {
      const ControlTemplate& want = expected.controls[c];
      const CompiledControl& got = dialog.controls[static_cast<std::size_t>(c)];
      SCOPED_TRACE(testing::Message() << "control " << c << " (" << want.id << ")");
      // Only the low 16 bits are taken, read as signed, so 0xFFFF compares as -1 whether windres
      // stored it zero- or sign-extended.
      EXPECT_EQ(static_cast<int>(static_cast<std::int16_t>(got.id)), want.id);
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.x, want.place.x);
      EXPECT_EQ(got.y, want.place.y);
      EXPECT_EQ(got.width, want.place.width);
      EXPECT_EQ(got.height, want.place.height);
      EXPECT_NE(got.style & WS_VISIBLE, 0u);
      for (const KindForm& form : kKindForms) {
        if (form.kind != want.kind) continue;
        // Window class names are compared without regard to case (windres writes them upper-case).
        EXPECT_TRUE(platform::EqualsNoCase(got.className, form.className)) << got.className;
        std::uint32_t type = form.type;
        // A default button expects BS_DEFPUSHBUTTON in place of the kind's usual type.
        if ((want.style & kDefaultButton) != 0) type = BS_DEFPUSHBUTTON;
        // Edits are left out because their low four bits hold ES_ flags such as ES_MULTILINE,
        // which the flag loop checks instead.
        if (form.kind != ControlKind::Edit) {
          EXPECT_EQ(got.style & 0x0F, type);
        }
      }
      for (const FlagForm& f : kControlFlags) {
        // The ES_ values share bits with other classes' own styles, so for non-edits only
        // WS_TABSTOP, WS_BORDER and WS_VSCROLL are compared.
        if (want.kind != ControlKind::Edit && f.style != WS_TABSTOP && f.style != WS_BORDER &&
            f.style != WS_VSCROLL) {
          continue;  // the edit styles' bits mean other things to other classes
        }
        EXPECT_EQ((got.style & f.style) == f.style, (want.style & f.flag) != 0)
            << "style flag " << f.flag;
      }
    }
  }
}

// Each test is instantiated once per module and named by it, for example
// Modules/WindowsResourcesTest.X/german.
INSTANTIATE_TEST_SUITE_P(Modules, WindowsResourcesTest, ::testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<Module>& info) {
                           return std::string(info.param.name);
                         });

TEST(WindowsResourcesTest, TheGermanModuleIsMappedAsDataAndHasNoCode) {
  ASSERT_FALSE(German().IsProgram());
  // A data file's handle is marked in its low bits; it has no entry point to run.
  EXPECT_NE(reinterpret_cast<std::uintptr_t>(German().NativeHandle()) & 3, 0u);
  // The image is loaded a second time without resolving its imports, so its headers can be read at
  // their offsets from the handle.
  HMODULE image = LoadLibraryExW(WideText(German().Path().c_str()).c_str(), nullptr,
                                 DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(image, nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  // e_lfanew gives the offset from the start of the image to its NT headers.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      reinterpret_cast<const std::uint8_t*>(image) + dos->e_lfanew);
  // An entry-point address of 0 means the DLL carries no code that runs on load.
  EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, 0u);
  FreeLibrary(image);
}

}  // namespace

}  // namespace gw::ui
