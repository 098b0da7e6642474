// Optional libraries on Linux, through dlopen and dlsym.
#include "platform/dynamic_library.h"

#include "platform/unix/system_calls.h"

namespace platform {

namespace {

void* Open(const char* path, int binding) {
  if (path == nullptr || *path == '\0') return nullptr;
  return g_systemCalls.dlopen(path, binding | RTLD_LOCAL);
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const char* path) {
  void* handle = Open(path, RTLD_NOW);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadLazily(const char* path) {
  void* handle = Open(path, RTLD_LAZY);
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
