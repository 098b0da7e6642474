// Facts about the running program and the machine, on Windows.
//
// Windows choices: the executable's path (GetModuleFileNameW) is handed out with '/'
// separators, as every path inside the program; the computer name is the NetBIOS name
// (GetComputerNameExW), the fully qualified name the DNS one.
#include "platform/system_info.h"

#include <cstring>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

bool NameOf(COMPUTER_NAME_FORMAT format, std::string& name) {
  wchar_t buffer[256] = {};
  DWORD size = 256;
  if (!g_systemCalls.GetComputerNameExW(format, buffer, &size) || size == 0) return false;
  name = Narrow(std::wstring_view(buffer, size));
  return true;
}

}  // namespace

bool ExecutablePath(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  wchar_t path[32768];
  const DWORD length = g_systemCalls.GetModuleFileNameW(nullptr, path, 32768);
  if (length == 0 || length >= 32768) return false;
  std::string narrow = Narrow(std::wstring_view(path, length));
  for (char& c : narrow) {
    if (c == '\\') c = '/';
  }
  if (narrow.size() + 1 > size) return false;
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return true;
}

bool ComputerName(std::string& name) {
  std::string host;
  if (!NameOf(ComputerNameNetBIOS, host)) return false;
  name = host.substr(0, host.find('.'));
  return !name.empty();
}

bool FullyQualifiedName(std::string& name) {
  std::string host;
  if (!NameOf(ComputerNameDnsFullyQualified, host)) return false;
  name = host;
  return true;
}

}  // namespace gw::platform
