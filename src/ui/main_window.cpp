// CreateMainWindow and RunMainWindowLoop of the program: they ask whether a display can be
// reached, load the window module and hand over to it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/dynamic_library.h"
#include "platform/path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "shell/resource_module.h"
#include "ui/main_window.h"
#include "ui/window_module.h"

namespace gw::ui {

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
  return platform::FolderOf(shell::ProgramResourceModule().Path()) + kWindowModuleName;
}

// A headless install leaves the window's package out.
bool WindowModuleInstalled() { return platform::PathExists(ModulePath().c_str()); }

// The window module's entry; null when it is not installed, and (with a line on standard
// error) when it cannot be loaded. Loaded once, kept for the process.
const WindowModuleEntry* WindowModule() {
  static const WindowModuleEntry* const entry = [] () -> const WindowModuleEntry* {
    if (!WindowModuleInstalled()) return nullptr;
    const std::string path = ModulePath();
    std::unique_ptr<platform::DynamicLibrary> module =
        platform::DynamicLibrary::LoadLazily(path.c_str());
    using Entry = const WindowModuleEntry* (*)();
    const auto find =
        module != nullptr ? reinterpret_cast<Entry>(module->Symbol(kWindowEntrySymbol)) : nullptr;
    if (find == nullptr) {
      std::fprintf(stderr, "gatewright: the window module %s cannot be loaded.\n", path.c_str());
      return nullptr;
    }
    module->KeepLoaded();
    return find();
  }();
  return entry;
}

}  // namespace

int CreateMainWindow(int showCommand, int debugFlag) {
  if (!WindowModuleInstalled()) {
    std::fputs("gatewright: the window comes with the package gatewright-window, which is not "
               "installed; the modes /r, /t and /h work without it.\n",
               stderr);
    return 0;
  }
  if (!DisplayNotNeeded() && !platform::DisplayAvailable()) {
    std::fputs("gatewright: no display can be opened (DISPLAY or WAYLAND_DISPLAY), so the window "
               "cannot be shown; the modes /r, /t and /h work without a display.\n",
               stderr);
    return 0;
  }
  g_window = WindowModule();
  return g_window != nullptr ? g_window->createMainWindow(showCommand, debugFlag) : 0;
}

int RunMainWindowLoop() { return g_window != nullptr ? g_window->runMainWindowLoop() : 0; }

platform::MessageBoxPresenter DesktopMessageBoxPresenter() {
  const WindowModuleEntry* const desktop = platform::DisplayAvailable() ? WindowModule() : nullptr;
  if (desktop == nullptr) return {};
  return desktop->showMessageBox;
}

}  // namespace gw::ui
