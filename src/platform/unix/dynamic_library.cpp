// Optional libraries on Linux, through dlopen and dlsym.
#include "platform/dynamic_library.h"

#include "platform/unix/system_calls.h"

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  void* handle = g_systemCalls.dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
  if (!keepLoaded_) g_systemCalls.dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (name == nullptr) return nullptr;
  return g_systemCalls.dlsym(handle_, name);
}

void DynamicLibrary::KeepLoaded() { keepLoaded_ = true; }

}  // namespace platform
