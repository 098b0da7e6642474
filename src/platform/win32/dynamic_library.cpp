// Optional libraries on Windows, through LoadLibraryExW and GetProcAddress.
//
// Windows choices: a library named by a path is loaded from that path alone, its own
// dependencies from its folder and the system folder (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), never from the current folder; the callers name only
// files in the program's own folder, whose access rules are the installation's. A bare
// name is searched for in the system folders only. The binding of a library's imports
// happens at load on Windows, so LoadLazily loads as Load does. No owner check: whoever
// may write the program's folder could replace the program itself. A resource module is
// mapped as a data file (LOAD_LIBRARY_AS_DATAFILE): none of its code runs, and nothing it
// imports is loaded.
#include "platform/dynamic_library.h"

#include <cstring>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

// Loads with `flags` added to the search rule.
void* Open(const char* path, std::string* refusal, DWORD flags = 0) {
  if (refusal != nullptr) refusal->clear();
  if (path == nullptr || *path == '\0') return nullptr;
  const bool named = std::strpbrk(path, "/\\") != nullptr;
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';  // LoadLibraryExW wants backslashes in a full path
  }
  const DWORD search = named ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                             : LOAD_LIBRARY_SEARCH_SYSTEM32;
  // No box about a library that fails to load: a missing library is an ordinary answer.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = g_systemCalls.LoadLibraryExW(wide.c_str(), nullptr, search | flags);
  SetErrorMode(previous);
  return module;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const char* path, std::string* refusal) {
  void* handle = Open(path, refusal);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadLazily(const char* path, std::string* refusal) {
  return Load(path, refusal);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadResources(const char* path,
                                                              std::string* refusal) {
  void* handle = Open(path, refusal, LOAD_LIBRARY_AS_DATAFILE);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
  if (!keepLoaded_) g_systemCalls.FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (name == nullptr) return nullptr;
  return reinterpret_cast<void*>(g_systemCalls.GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::KeepLoaded() { keepLoaded_ = true; }

}  // namespace gw::platform
