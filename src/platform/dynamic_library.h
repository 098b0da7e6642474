// Optional libraries loaded at run time (dlopen).
#pragma once

#include <memory>

namespace platform {

class DynamicLibrary {
 public:
  // Null when the library cannot be loaded. Linux choice: the library's own references
  // are bound at load (RTLD_NOW), so a library with missing dependencies fails here and
  // not at a later call; its symbols stay private to it (RTLD_LOCAL). A path without '/'
  // is searched for as dlopen does.
  static std::unique_ptr<DynamicLibrary> Load(const char* path);
  // The same with the library's function references bound at their first call
  // (RTLD_LAZY): for a large library whose start-up time counts (the window module, which
  // brings the whole toolkit); a missing function then ends the process at its call.
  static std::unique_ptr<DynamicLibrary> LoadLazily(const char* path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Null when the library has no such export.
  void* Symbol(const char* name) const;
  // Keeps the library loaded for the rest of the process: the destructor no longer
  // unloads it, and its symbols stay usable.
  void KeepLoaded();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
  bool keepLoaded_ = false;
};

}  // namespace platform
