// The fuzz targets' shared helpers.
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fuzz_support {

void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

std::string AsText(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  return std::string(bytes.substr(0, bytes.find('\0')));
}

const std::string& ScratchRoot() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& root = *new std::string([] {
    std::string folder = (std::filesystem::temp_directory_path() / "gatewright-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) CheckFailed("mkdtemp", __FILE__, __LINE__);
    folder += '/';
    setenv("GATEWRIGHT_SYSROOT", folder.c_str(), 1);
    // Removed when the process ends normally; a crash leaves it for the finding.
    std::atexit([] { std::filesystem::remove_all(ScratchRoot()); });
    return folder;
  }());
  return root;
}

std::string ScratchPath(std::string_view relative) { return ScratchRoot() + std::string(relative); }

void WriteScratchFile(std::string_view relative, std::string_view bytes) {
  const std::filesystem::path path = ScratchPath(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) CheckFailed("scratch file written", __FILE__, __LINE__);
}

}  // namespace fuzz_support
