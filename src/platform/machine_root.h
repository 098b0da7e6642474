// Fixed places of the machine, all below one root folder.
// The root is GATEWRIGHT_SYSROOT (unset or empty: "/"), so tests and the demo can lay
// out a small fake machine in a temporary folder.
#pragma once

#include <string>
#include <string_view>

namespace gw::platform {

// The root folder with a trailing '/' ("/" when GATEWRIGHT_SYSROOT is unset or empty).
std::string MachineRoot();

// The root followed by `relative` (a leading '/' of `relative` is dropped).
std::string MachinePath(std::string_view relative);

// The registry file: <root>/etc/corvane/registry.reg.
std::string RegistryFilePath();

// The first fixed drive's root, which holds DIVAVOZ.CFG: <root>/ with its trailing '/'.
std::string FirstFixedDriveRoot();

// The system temp folder (on Windows the Windows folder + "\temp"): <root>/tmp, no trailing '/'.
std::string SystemTempFolder();

// The fallback temp folder (on Windows "C:\temp"): <root>/var/tmp, no trailing '/'.
std::string FallbackTempFolder();

// Where the local gateway relay listens unless GATEWRIGHT_RELAY says otherwise; the
// stand-in relay listens there by default too.
inline constexpr const char* kDefaultRelayAddress = "127.0.0.1:9592";

// The local gateway relay as "host:port": GATEWRIGHT_RELAY, else kDefaultRelayAddress.
std::string RelayAddress();

}  // namespace gw::platform
