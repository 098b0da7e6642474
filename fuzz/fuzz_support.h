// What the fuzz targets share: a check that holds in every build (NDEBUG or not), a
// scratch machine root for the readers that take a file, and a way to write one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Stops the run (a finding) when `condition` does not hold.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : fuzz_support::CheckFailed(#condition, __FILE__, __LINE__))

namespace fuzz_support {

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

// The input as text: the bytes up to the first NUL, as a reader of a C string sees them.
std::string AsText(const std::uint8_t* data, std::size_t size);

// A folder of this process that lives until it ends, set as the machine root
// (GATEWRIGHT_SYSROOT) on first use; in memory (/dev/shm) where the system has it, so that
// files written and synced there cost no disk. Paths below it are given relative, without
// a leading '/'.
const std::string& ScratchRoot();
std::string ScratchPath(std::string_view relative);
// Writes `bytes` to the file (its folders made as needed), replacing what was there.
void WriteScratchFile(std::string_view relative, std::string_view bytes);

// A file that lives in memory only (memfd) and that readers open by its path, so that a
// target whose reader takes a path is fed each input without a file system between: the
// input replaces its bytes in two calls. Made once per process and kept.
class MemoryFile {
 public:
  // `linkedAt` (relative to the scratch root, or empty): a fixed place where the program
  // looks for the file, made a link to it.
  explicit MemoryFile(std::string_view linkedAt = {});
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // "/proc/self/fd/<n>": opening it opens the memory file.
  const std::string& Path() const { return path_; }
  void Set(std::string_view bytes);

 private:
  int fd_;
  std::string path_;
};

}  // namespace fuzz_support
