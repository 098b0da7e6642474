// The module dialogs and strings are loaded from: a satellite library for the display
// language ("DEUgwrt.so" beside the program, "DEUgwrt.dll" on Windows), else the
// program's own resources.
#pragma once

#include <memory>
#include <string>

#include "platform/dynamic_library.h"

namespace gw::shell {

class ResourceModule {
 public:
  // The program itself, at `path` (its folder is where satellites are looked for).
  explicit ResourceModule(std::string path) : path_(std::move(path)) {}
  // A loaded satellite library, kept loaded for the rest of the process.
  ResourceModule(std::string path, std::unique_ptr<platform::DynamicLibrary> library);

  // True for the program's own resources.
  bool IsProgram() const { return library_ == nullptr; }
  const std::string& Path() const { return path_; }
  // An export of the satellite; null for the program and for a missing export.
  void* Symbol(const char* name) const;
  // The satellite's system handle, for the window's resource calls; null for the program.
  void* NativeHandle() const { return library_ != nullptr ? library_->NativeHandle() : nullptr; }

 private:
  std::string path_;
  std::unique_ptr<platform::DynamicLibrary> library_;
};

// The running program's own module (its path is /proc/self/exe); lives for the process.
const ResourceModule& ProgramResourceModule();

// Loads folder of `module` + GetLanguageCode() + `fileName` ("gwrt.so" gives
// "/opt/tools/DEUgwrt.so"); when that cannot be loaded, `module` itself, or the program
// when `module` is null. Never null. A satellite, once loaded, stays for the process.
const ResourceModule* LoadResourceModule(const char* fileName, const ResourceModule* module);

}  // namespace gw::shell
