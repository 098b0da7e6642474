// Whether a desktop display can be reached, on Linux.
#include "platform/display.h"

#include <cstdlib>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// The variable's value, or null when it is unset or set to the empty string, so callers treat both
// cases alike.
const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// True only when DISPLAY is set, libxcb.so.1 loads with all three functions, and a connection
// opens without error; the library is loaded at run time, so a machine without it answers false
// instead of failing to start.
bool XDisplayOpens() {
  if (NonEmptyVariable("DISPLAY") == nullptr) return false;
  const std::unique_ptr<DynamicLibrary> xcb = DynamicLibrary::Load("libxcb.so.1");
  if (xcb == nullptr) return false;
  using Connect = void* (*)(const char* display, int* screen);
  using HasError = int (*)(void* connection);
  using Disconnect = void (*)(void* connection);
  const auto connect = reinterpret_cast<Connect>(xcb->Symbol("xcb_connect"));
  const auto hasError = reinterpret_cast<HasError>(xcb->Symbol("xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(xcb->Symbol("xcb_disconnect"));
  if (connect == nullptr || hasError == nullptr || disconnect == nullptr) return false;
  // A null display name makes xcb use DISPLAY itself.
  void* connection = connect(nullptr, nullptr);
  const bool opened = connection != nullptr && hasError(connection) == 0;
  if (connection != nullptr) disconnect(connection);  // also frees a failed connection
  return opened;
}

// A relative name such as "wayland-0" with XDG_RUNTIME_DIR "/run/user/1000" is looked for at
// "/run/user/1000/wayland-0"; only a socket there counts, and nothing connects to it.
bool WaylandSocketExists() {
  const char* name = NonEmptyVariable("WAYLAND_DISPLAY");
  if (name == nullptr) return false;
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = NonEmptyVariable("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    path = std::string(runtime) + "/" + path;
  }
  struct stat info {};
  return g_systemCalls.stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

// X is tried first, so the library is loaded even on a Wayland session.
bool DisplayAvailable() { return XDisplayOpens() || WaylandSocketExists(); }

}  // namespace gw::platform
