// Optional libraries loaded at run time (dlopen).
#pragma once

#include <memory>

namespace platform {

class DynamicLibrary {
 public:
  // Null when the library cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Load(const char* path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Null when the library has no such export.
  void* Symbol(const char* name) const;
  // Keeps the library loaded for the rest of the process (the handle is given up).
  void KeepLoaded();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
