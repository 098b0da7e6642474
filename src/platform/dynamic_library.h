// Optional libraries loaded at run time (dlopen).
#pragma once

#include <memory>
#include <string>

namespace gw::platform {

class DynamicLibrary {
 public:
  // Null when the library cannot be loaded. Linux choice: the library's own references
  // are bound at load (RTLD_NOW), so a library with missing dependencies fails here and
  // not at a later call; its symbols stay private to it (RTLD_LOCAL). A path without '/'
  // is searched for as dlopen does.
  //
  // A library named by a path is loaded only when the file (links followed) and its
  // folder belong to root or to this process's user and nobody else may write them:
  // whoever could change them would run code with this process's rights. Otherwise it is
  // null and `refusal` (when given) says why; for a library that is missing or that
  // dlopen refuses, `refusal` is empty.
  static std::unique_ptr<DynamicLibrary> Load(const char* path, std::string* refusal = nullptr);
  // The same with the library's function references bound at their first call
  // (RTLD_LAZY): for a large library whose start-up time counts (the window module, which
  // brings the whole toolkit); a missing function then ends the process at its call.
  static std::unique_ptr<DynamicLibrary> LoadLazily(const char* path,
                                                    std::string* refusal = nullptr);
  // A library that is read for its resources alone (a satellite resource module). Linux:
  // as Load, its resource table being an export. Windows: mapped as a data file, so that
  // none of its code ever runs; its resources are reached through NativeHandle.
  static std::unique_ptr<DynamicLibrary> LoadResources(const char* path,
                                                       std::string* refusal = nullptr);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Null when the library has no such export.
  void* Symbol(const char* name) const;
  // Keeps the library loaded for the rest of the process: the destructor no longer
  // unloads it, and its symbols stay usable.
  void KeepLoaded();
  // The system's handle of the library (dlopen's; the HMODULE on Windows), for the
  // window's calls that load resources from it.
  void* NativeHandle() const { return handle_; }

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
  bool keepLoaded_ = false;
};

}  // namespace gw::platform
