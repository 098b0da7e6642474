// The Windows headers for the window's Win32 side, with the text conversions at its
// boundary (UTF-8 inside the program, UTF-16 for the system).
#pragma once

// The resource numbers first: the Windows headers define some of the same names (IDOK,
// IDCANCEL, EN_CHANGE, BN_CLICKED) as macros of the same values, which must not reach
// their declarations.
#include "ui/resource_ids.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

// UTF-8 as UTF-16 for the system; a null text is empty.
std::wstring WideText(const char* text);
// UTF-16 from the system as UTF-8.
std::string Utf8Text(const wchar_t* text, int length = -1);

// The module that dialogs and strings of `resources` are loaded from: the satellite, or
// the program's own executable.
HINSTANCE ResourceInstance(const shell::ResourceModule& resources);

}  // namespace gw::ui
