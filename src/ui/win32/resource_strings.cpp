// Strings of a resource module from its string resources: the program's own, compiled
// into it, or those of the satellite library, mapped as a data file.
#include "ui/win32/windows_api.h"

#include "platform/unicode_text.h"
#include "shell/resource_module.h"
#include "ui/resource_table.h"

namespace gw::ui {

std::wstring WideText(const char* text) {
  if (text == nullptr || *text == '\0') return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

std::string Utf8Text(const wchar_t* text, int length) {
  if (text == nullptr) return std::string();
  const std::size_t units = length < 0 ? wcslen(text) : static_cast<std::size_t>(length);
  return platform::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), units));
}

HINSTANCE ResourceInstance(const shell::ResourceModule& resources) {
  void* satellite = resources.NativeHandle();
  return satellite != nullptr ? static_cast<HINSTANCE>(satellite) : GetModuleHandleW(nullptr);
}

int LoadResourceString(const shell::ResourceModule& module, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  // With a zero size the system hands out the resource's own read-only text and length.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(ResourceInstance(module), static_cast<UINT>(id),
                                 reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  return static_cast<int>(platform::CopyCutAtCharacter(buffer, static_cast<std::size_t>(size),
                                                       Utf8Text(text, length)));
}

}  // namespace gw::ui
