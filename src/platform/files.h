// File and folder operations. Results are true for success; an OS error is a false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// True when the path exists, as a file or a folder.
bool PathExists(const char* path);
bool IsFolder(const char* path);

bool CopyFileReplacing(const char* from, const char* to);
bool DeleteFileAt(const char* path);
// Replaces `to` with `from` in one step (rename over).
bool MoveFileReplacing(const char* from, const char* to);
// Truncates an existing file to zero bytes; false when it does not exist.
bool TruncateExistingFile(const char* path);
// Copies the permission bits of `from` to `to`, and the owner where the process may.
bool CopyFilePermissions(const char* from, const char* to);
// Makes a file readable and writable by its owner only (0600).
bool MakeOwnerOnly(const char* path);
// Creates one folder level; true when it exists afterwards.
bool CreateFolder(const char* path);

struct FolderEntry {
  std::string name;             // bare name
  std::int64_t lastWriteTime;   // nanoseconds since the epoch
  bool isFolder;
};

// Lists the entries of `folder` whose names match `pattern` ('*' and '?' wildcards,
// compared as the system lists them). Entries come in the system's listing order.
// False when the folder cannot be listed.
bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries);

// Last-write time of a path in nanoseconds since the epoch; false when it does not exist.
bool LastWriteTime(const char* path, std::int64_t& time);
bool SetLastWriteTime(const char* path, std::int64_t time);

}  // namespace platform
