// Another machine name on Windows: GetComputerNameExW, in every form.
#include "support/machine_name.h"

#include <cwchar>
#include <string>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Saved by the constructor and restored by the destructor; NamedComputer never calls it.
decltype(g_systemCalls.GetComputerNameExW) g_realComputerName;
// The name in UTF-16, answered for every COMPUTER_NAME_FORMAT.
std::wstring g_name;

BOOL WINAPI NamedComputer(COMPUTER_NAME_FORMAT, LPWSTR buffer, LPDWORD size) {
  const DWORD length = static_cast<DWORD>(g_name.size());
  // For a missing or short buffer, *size is set to the count that includes the terminating null: a
  // 5-character name needs 6, and reports 6 with ERROR_MORE_DATA.
  if (buffer == nullptr || *size <= length) {
    *size = length + 1;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  // Copies the null as well; on success *size counts the characters without it.
  std::wmemcpy(buffer, g_name.c_str(), g_name.size() + 1);
  *size = length;
  return TRUE;
}

}  // namespace

MachineName::MachineName(std::string name) {
  // Converted before the swap, so the first replaced call already answers the new name.
  g_name = gw::platform::Wide(name);
  g_realComputerName = g_systemCalls.GetComputerNameExW;
  g_systemCalls.GetComputerNameExW = &NamedComputer;
}

MachineName::~MachineName() { g_systemCalls.GetComputerNameExW = g_realComputerName; }

}  // namespace test_support
