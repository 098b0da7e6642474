// File and folder operations. Results are true for success; an OS error is a false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"

namespace gw::platform {

// True when the path exists, as a file or a folder.
bool PathExists(const char* path);
bool IsFolder(const char* path);

// Removes a file (not a folder); a symbolic link is removed itself, never followed.
bool DeleteFileAt(const char* path);
// Replaces `to` with `from` in one step (rename over).
bool MoveFileReplacing(const char* from, const char* to);
// The OS error (an errno value) of this thread's last failed file operation of this layer,
// so that callers can say why; a refusal of the layer's own has one too (EISDIR for a
// folder read as a file, EFBIG for a file over its read limit). Successes leave it alone.
int LastFileError();
// The system's wording of an OS error (an errno value), for messages to the user.
std::string ErrorText(int error);

// How a file is opened.
enum class FileMode {
  Read,              // a regular file only, opened without blocking (a FIFO never hangs)
  CreateOrTruncate,  // created 0644 when new (never writable by group or others)
  Append,            // the same, writes go to the end
  CreateOwnerOnly,   // a new file, 0600 from its first moment; fails when anything (a
                     // file or a link) is already at the path
  Update,            // an existing file, read and written in place; never created
};

// An open file that closes itself.
class File {
 public:
  // Null on failure, with LastFileError() saying why.
  static std::unique_ptr<File> Open(const char* path, FileMode mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads the rest of the file into `content`; false, and `content` empty, on an error or
  // when it holds more than `maxBytes` bytes (EFBIG), or does not fit in memory (ENOMEM).
  // `spare` bytes of room are left after the contents, so that the caller may add that many
  // without a copy.
  bool ReadAll(std::size_t maxBytes, std::string& content, std::size_t spare = 0);
  // Writes all of `bytes`; false on any error. A file opened for appending is then cut back
  // to its size before the write, so that a failed write (a full disk) leaves none of it.
  bool Write(std::string_view bytes);
  // The file's size in bytes, -1 on failure.
  std::int64_t Size();
  // Writes this file's whole contents, from its start, to `target`; false on any error.
  bool CopyContentsTo(File& target);
  // Gives `target` this file's permission bits, and its owner and group where the process
  // may (a refusal of those leaves them as they are).
  bool CopyPermissionsTo(File& target);
  // Cuts the file to zero bytes.
  bool Truncate();
  // Closes it now; false when the close reports an error (a write that failed late).
  bool Close();

 private:
  friend std::unique_ptr<File> OpenRegularFile(const char* path, FileMode mode);
  File(FileHandle fd, bool appending) : fd_(fd), appending_(appending) {}
  FileHandle fd_;
  bool appending_;
};

// Opens a file in a folder that others may write to (a log folder), where they could
// plant a symbolic link to a file of ours or a FIFO that would block us: a link is never
// followed, a FIFO never waited on, and only a regular file is opened. Anything else in
// its place (a link, a FIFO, a device, and for CreateOwnerOnly any file at all) is
// removed and the file made anew when the mode creates files and this process's user owns
// the folder; otherwise the result is null with LastFileError() saying what stood there
// (ELOOP a link, ENXIO or EINVAL a FIFO or device, EEXIST an existing file, EISDIR a
// folder).
std::unique_ptr<File> OpenRegularFile(const char* path, FileMode mode);

// Reads the whole file into `content`. False when it cannot be read (only a regular file
// can) or holds more than `maxBytes` bytes; then `content` is empty.
bool ReadWholeFile(const char* path, std::size_t maxBytes, std::string& content);
// Renames an existing file or folder to path + ".N" with the smallest free N from 1 up,
// and returns that name; empty when there was nothing to move or the rename failed.
std::string BackUpExistingFile(const char* path);
// Creates one folder level (0755: never writable by group or others); true when it exists
// afterwards.
bool CreateFolder(const char* path);

// Linux has no share modes: the writer of a file that others watch (the diagnostic file
// of a test) holds an exclusive flock on it for as long as it writes.
// True while such a lock is held, by any process or by another open of this one; false
// when the file is free or cannot be opened. Opened as OpenRegularFile opens: a FIFO,
// a folder or a symbolic link at the path is never busy and never blocks the test.
bool IsFileBusy(const char* path);

// The writer's side: an exclusive flock on the file, held until the object goes.
class FileWriterLock {
 public:
  // Opens the file for appending (creating it 0644) and locks it
  // without waiting. Null when it cannot be opened or another holder has the lock.
  static std::unique_ptr<FileWriterLock> Acquire(const char* path);
  // The same, waiting for the lock while another holder has it; a symbolic link at the
  // path is never followed (null). Windows: a share mode cannot be waited for, so the
  // open is tried again every 10 ms.
  static std::unique_ptr<FileWriterLock> AcquireWaiting(const char* path);
  ~FileWriterLock();
  // Cuts the file to zero bytes.
  bool Truncate();
  // Appends all of `bytes`; false on any error.
  bool Write(std::string_view bytes);
  FileWriterLock(const FileWriterLock&) = delete;
  FileWriterLock& operator=(const FileWriterLock&) = delete;

 private:
  explicit FileWriterLock(FileHandle fd) : fd_(fd) {}
  FileHandle fd_;
};

struct FolderEntry {
  std::string name;             // bare name
  std::int64_t lastWriteTime;   // nanoseconds since the epoch
  bool isFolder;
};

// Lists the entries of `folder` whose names match `pattern` ('*' and '?' wildcards,
// compared as the system lists them). Entries come in the system's listing order.
// False when the folder cannot be listed.
// Linux choices: names compare with case; '*' and '?' also match a leading '.'; "*.*"
// matches only names with a '.' (no Windows short-name rules); "." and ".." are not
// listed; a symbolic link is listed with the time and kind of what it points to, and a
// dangling one is left out.
bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries);

// Sets the last-write time of a path (nanoseconds since the epoch, as ListFolder reports
// it); false when it does not exist.
bool SetLastWriteTime(const char* path, std::int64_t time);

}  // namespace gw::platform
