// CreateMainWindow and RunMainWindowLoop of the program: they ask whether a display can be
// reached, load the window module and hand over to it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "shell/resource_module.h"
#include "ui/main_window.h"
#include "ui/window_module.h"

namespace {

const WindowModuleEntry* g_window = nullptr;

// A toolkit platform that draws without a display ("offscreen", "minimal", "vnc" ...) was
// asked for; "xcb" and "wayland" need one.
bool DisplayNotNeeded() {
  char platformName[64];
  if (!platform::GetEnvironmentText("QT_QPA_PLATFORM", platformName, sizeof platformName)) {
    return false;
  }
  return platformName[0] != '\0' && std::strncmp(platformName, "xcb", 3) != 0 &&
         std::strncmp(platformName, "wayland", 7) != 0;
}

std::string ModulePath() {
  const std::string& program = ProgramResourceModule().Path();
  const std::size_t slash = program.rfind('/');
  return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) +
         kWindowModuleName;
}

}  // namespace

int CreateMainWindow(int showCommand) {
  if (!DisplayNotNeeded() && !platform::DisplayAvailable()) {
    std::fputs("gatewright: no display can be opened (DISPLAY or WAYLAND_DISPLAY), so the window "
               "cannot be shown; the modes /r, /t and /h work without a display.\n",
               stderr);
    return 0;
  }
  const std::string path = ModulePath();
  std::unique_ptr<platform::DynamicLibrary> module = platform::DynamicLibrary::LoadLazily(path.c_str());
  using Entry = const WindowModuleEntry* (*)();
  const auto entry =
      module != nullptr ? reinterpret_cast<Entry>(module->Symbol(kWindowEntrySymbol)) : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "gatewright: the window module %s cannot be loaded.\n", path.c_str());
    return 0;
  }
  module->KeepLoaded();
  g_window = entry();
  return g_window->createMainWindow(showCommand);
}

int RunMainWindowLoop() { return g_window != nullptr ? g_window->runMainWindowLoop() : 0; }
