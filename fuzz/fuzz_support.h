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
// (GATEWRIGHT_SYSROOT) on first use. Paths below it are given relative, without a
// leading '/'.
const std::string& ScratchRoot();
std::string ScratchPath(std::string_view relative);
// Writes `bytes` to the file (its folders made as needed), replacing what was there.
void WriteScratchFile(std::string_view relative, std::string_view bytes);

}  // namespace fuzz_support
