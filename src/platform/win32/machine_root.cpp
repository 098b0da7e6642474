// The machine root and the fixed places below it, on Windows.
//
// Windows choices: without GATEWRIGHT_SYSROOT the places are the machine's own: the root
// is the system drive's ("C:/"), the first fixed drive's root comes from the drive list,
// the system temp folder is the Windows folder + "\temp" and the fallback "C:\temp", as
// the design has them. With GATEWRIGHT_SYSROOT (a fake machine) they lie below it as on
// Linux, and so does its registry (the registry file) and Program Files (<root>/opt).
// The program's own paths use '/', which every Windows call here accepts.
#include "platform/machine_root.h"

#include "platform/environment.h"
#include "platform/path.h"
#include "platform/win32/machine_root_given.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

std::string Variable(const char* name) {
  char value[kPathSize * 4];
  return GetEnvironmentText(name, value, sizeof value) ? std::string(value) : std::string();
}

std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string SystemDriveRoot() {
  const std::string drive = Variable("SystemDrive");
  return (drive.empty() ? std::string("C:") : drive) + "/";
}

}  // namespace

bool MachineRootGiven() { return !Variable("GATEWRIGHT_SYSROOT").empty(); }

std::string MachineRoot() {
  std::string root = Variable("GATEWRIGHT_SYSROOT");
  if (root.empty()) return SystemDriveRoot();
  if (!IsSeparator(root.back())) root += '/';
  return root;
}

std::string MachinePath(std::string_view relative) {
  while (!relative.empty() && IsSeparator(relative.front())) relative.remove_prefix(1);
  return JoinPath(MachineRoot(), relative);
}

std::string RegistryFilePath() { return MachinePath("etc/corvane/registry.reg"); }

std::string FirstFixedDriveRoot() {
  if (MachineRootGiven()) return MachineRoot();
  wchar_t drives[128] = {};
  const DWORD length =
      g_systemCalls.GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives) - 1), drives);
  for (const wchar_t* drive = drives; length > 0 && *drive != L'\0'; drive += wcslen(drive) + 1) {
    if (g_systemCalls.GetDriveTypeW(drive) == DRIVE_FIXED) return WithSlashes(Narrow(drive));
  }
  return SystemDriveRoot();
}

std::string SystemTempFolder() {
  if (MachineRootGiven()) return MachinePath("tmp");
  wchar_t windows[kPathSize] = {};
  const UINT length = g_systemCalls.GetWindowsDirectoryW(windows, kPathSize);
  if (length == 0 || length >= kPathSize) return SystemDriveRoot() + "Windows/temp";
  return WithSlashes(Narrow(std::wstring_view(windows, length))) + "/temp";
}

std::string FallbackTempFolder() {
  return MachineRootGiven() ? MachinePath("var/tmp") : std::string("C:/temp");
}

std::string RelayAddress() {
  const std::string relay = Variable("GATEWRIGHT_RELAY");
  return relay.empty() ? std::string(kDefaultRelayAddress) : relay;
}

}  // namespace gw::platform
