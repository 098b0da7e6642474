// Optional libraries on Linux, through dlopen and dlsym, loaded only from files that
// nobody but root and this process's user could have changed.
#include "platform/dynamic_library.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/unix/system_calls.h"

namespace gw::platform {

namespace {

// Whether `info` (of a file or folder) could only have been changed by root or this
// process's user; the refusal's wording (about `what`) when not.
bool Trusted(const struct stat& info, const std::string& what, std::string& refusal) {
  const uid_t self = g_systemCalls.geteuid();
  if (info.st_uid != 0 && info.st_uid != self) {
    refusal = what + " belongs to user " + std::to_string(info.st_uid);
    return false;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refusal = what + " may be written by others than its owner";
    return false;
  }
  return true;
}

// The real path of the library at `path` when it may be loaded: a regular file that it
// and its folder both belong to root or this user and are writable by nobody else, as
// whoever may change them would run code with this process's rights. Empty with the
// reason in `refusal` when not, or with `refusal` empty when there is no such file.
std::string TrustedRealPath(const char* path, std::string& refusal) {
  char real[PATH_MAX];
  if (g_systemCalls.realpath(path, real) == nullptr) return std::string();
  const std::string file = real;
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
  struct stat info {};
  if (g_systemCalls.stat(file.c_str(), &info) != 0) return std::string();
  if (!S_ISREG(info.st_mode)) {
    refusal = file + " is not a regular file";
    return std::string();
  }
  if (!Trusted(info, file, refusal)) return std::string();
  if (g_systemCalls.stat(folder.c_str(), &info) != 0 ||
      !Trusted(info, "its folder " + folder, refusal)) {
    if (refusal.empty()) refusal = "its folder " + folder + " cannot be examined";
    return std::string();
  }
  return file;
}

void* Open(const char* path, int binding, std::string* refusal) {
  if (refusal != nullptr) refusal->clear();
  if (path == nullptr || *path == '\0') return nullptr;
  // A bare name is searched for in the system's library folders, as dlopen does.
  if (std::strchr(path, '/') == nullptr) return g_systemCalls.dlopen(path, binding | RTLD_LOCAL);
  std::string reason;
  const std::string real = TrustedRealPath(path, reason);
  if (refusal != nullptr) *refusal = reason;
  if (real.empty()) return nullptr;
  return g_systemCalls.dlopen(real.c_str(), binding | RTLD_LOCAL);
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const char* path, std::string* refusal) {
  void* handle = Open(path, RTLD_NOW, refusal);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadLazily(const char* path,
                                                           std::string* refusal) {
  void* handle = Open(path, RTLD_LAZY, refusal);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadResources(const char* path,
                                                              std::string* refusal) {
  return Load(path, refusal);
}

DynamicLibrary::~DynamicLibrary() {
  if (!keepLoaded_) g_systemCalls.dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (name == nullptr) return nullptr;
  return g_systemCalls.dlsym(handle_, name);
}

void DynamicLibrary::KeepLoaded() { keepLoaded_ = true; }

}  // namespace gw::platform
