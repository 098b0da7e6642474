// Opening files for reading that another process may still be writing (the diagnostic
// file of a test): never blocking on a FIFO or a device, never taking a lock.
#pragma once

#include <cstdio>

namespace platform {

// Opens a regular file read-only as a binary stdio stream (close it with fclose, or hold
// it in a StdioFile). Linux has no share modes: the writer keeps writing while the
// stream is open. Null when the path is missing, is not a regular file or cannot be read.
std::FILE* OpenReadStream(const char* path);

}  // namespace platform
