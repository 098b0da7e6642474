// The fuzz targets' shared helpers.
#include "fuzz_support.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

// Prints file:line and the failed condition, then aborts so the fuzzer keeps the input as a
// finding.
void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

// For example, the bytes "ab\0cd" give "ab"; with no NUL, find returns npos and substr keeps every
// byte.
std::string AsText(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  return std::string(bytes.substr(0, bytes.find('\0')));
}

// The string is allocated on the heap and only referenced, so no destructor runs before the exit
// handler that reads it.
const std::string& ScratchRoot() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& root = *new std::string([] {
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    // mkdtemp rewrites the six X's in place, which is why the string's own writable data is
    // passed.
    std::string folder = (base / "gatewright-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) CheckFailed("mkdtemp", __FILE__, __LINE__);
    // The trailing slash lets ScratchPath append a relative path directly.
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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failed open is taken to mean missing folders: they are made and the open is tried once more,
  // and a second failure surfaces at the write check.
  if (!out) {
    // The first file in its folder: the folders are made once.
    std::filesystem::create_directories(path.parent_path());
    out.open(path, std::ios::binary | std::ios::trunc);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) CheckFailed("scratch file written", __FILE__, __LINE__);
}

// path_ is built from fd_ in the initialiser list, which works only because fd_ is declared before
// path_.
MemoryFile::MemoryFile(std::string_view linkedAt)
    : fd_(memfd_create("gatewright-fuzz", MFD_CLOEXEC)),
      path_("/proc/self/fd/" + std::to_string(fd_)) {
  if (fd_ < 0) CheckFailed("memfd_create", __FILE__, __LINE__);
  if (!linkedAt.empty()) {
    const std::filesystem::path link = ScratchPath(linkedAt);
    std::filesystem::create_directories(link.parent_path());
    // A link left at that place would make create_symlink fail, so it is removed first.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(path_, link);
  }
}

// Truncating first keeps a shorter input from leaving the tail of the previous one. pwrite at
// offset 0 does not move the descriptor's offset, so readers opening the path start at the
// beginning.
void MemoryFile::Set(std::string_view bytes) {
  if (ftruncate(fd_, 0) != 0 ||
      pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    CheckFailed("memory file written", __FILE__, __LINE__);
  }
}

}  // namespace fuzz_support
