// Finding and loading the resource modules: the program itself and its language satellites.
#include "shell/resource_module.h"

#include <deque>
#include <mutex>

#include "platform/path.h"
#include "platform/system_info.h"
#include "shell/language.h"
#include "shell/trace_log.h"

namespace gw::shell {

namespace {

// Satellites loaded so far: they stay for the process, as their tables are in use.
std::mutex g_satellitesLock;
std::deque<ResourceModule> g_satellites;

}  // namespace

ResourceModule::ResourceModule(std::string path, std::unique_ptr<platform::DynamicLibrary> library)
    : path_(std::move(path)), library_(std::move(library)) {
  library_->KeepLoaded();
}

void* ResourceModule::Symbol(const char* name) const {
  return library_ != nullptr ? library_->Symbol(name) : nullptr;
}

const ResourceModule& ProgramResourceModule() {
  static const ResourceModule program = [] {
    char path[platform::kPathSize] = {};
    if (!platform::ExecutablePath(path, sizeof path)) path[0] = '\0';
    return ResourceModule(path);
  }();
  return program;
}

const ResourceModule* LoadResourceModule(const char* fileName, const ResourceModule* module) {
  const ResourceModule& base = module != nullptr ? *module : ProgramResourceModule();
  std::string path = platform::FolderOf(base.Path().substr(0, platform::kPathSize - 1));
  path += GetLanguageCode();
  path += fileName != nullptr ? fileName : "";
  std::string refusal;
  std::unique_ptr<platform::DynamicLibrary> library =
      platform::DynamicLibrary::LoadResources(path.c_str(), &refusal);
  if (library == nullptr) {
    // One that others could have planted or changed is skipped, and the log says why.
    if (!refusal.empty()) {
      TraceLog::Printf(LOG_STAMPED_LINE, "LoadResourceModule() Skipped %s: %s", path.c_str(),
                       refusal.c_str());
    }
    return &base;
  }
  const std::lock_guard<std::mutex> guard(g_satellitesLock);
  return &g_satellites.emplace_back(path, std::move(library));
}

}  // namespace gw::shell
