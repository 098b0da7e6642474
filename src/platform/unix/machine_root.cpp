// The machine root and the fixed places below it.
#include "platform/machine_root.h"

#include <cstdlib>

#include "platform/path.h"

namespace gw::platform {
namespace {

// Returns the variable's value, or the fallback when the variable is unset or set to an empty
// string, so an empty setting counts as unset.
std::string VariableOr(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string MachineRoot() {
  std::string root = VariableOr("GATEWRIGHT_SYSROOT", "/");
  // The root always ends in a slash, e.g. "/opt/sys" becomes "/opt/sys/"; back() has a character
  // to read because neither the variable's value nor the fallback "/" is empty.
  if (root.back() != '/') root += '/';
  return root;
}

// Leading slashes are stripped first, so "/tmp" is still placed below the machine root and does
// not replace it.
std::string MachinePath(std::string_view relative) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return JoinPath(MachineRoot(), relative);
}

std::string RegistryFilePath() { return MachinePath("etc/corvane/registry.reg"); }

std::string FirstFixedDriveRoot() { return MachineRoot(); }

std::string SystemTempFolder() { return MachinePath("tmp"); }

std::string FallbackTempFolder() { return MachinePath("var/tmp"); }

std::string RelayAddress() { return VariableOr("GATEWRIGHT_RELAY", kDefaultRelayAddress); }

}  // namespace gw::platform
