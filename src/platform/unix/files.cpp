// File and folder operations on Linux.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/unix/file_descriptor.h"
#include "platform/wildcard.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

thread_local int t_lastFileError = 0;

// Records `error` for LastFileError and gives the failed result.
bool Failed(int error) {
  t_lastFileError = error;
  return false;
}
template <typename T>
std::unique_ptr<T> Failed(int error) {
  t_lastFileError = error;
  return nullptr;
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

bool StatPath(const char* path, struct stat& info) {
  return path != nullptr && g_systemCalls.stat(path, &info) == 0;
}

// How open(2) is asked for each FileMode.
struct OpenFlags {
  int flags;
  unsigned permissions;
};

OpenFlags FlagsFor(FileMode mode) {
  switch (mode) {
    case FileMode::CreateOrTruncate:
      return {O_WRONLY | O_CREAT | O_TRUNC, 0644};
    case FileMode::Append:
      return {O_WRONLY | O_CREAT | O_APPEND, 0644};
    case FileMode::CreateOwnerOnly:
      return {O_WRONLY | O_CREAT | O_EXCL, 0600};
    case FileMode::Update:
      return {O_RDWR, 0};
    case FileMode::Read:
      break;
  }
  return {O_RDONLY | O_NONBLOCK, 0};
}

// Opens `path` only as a regular file, never through a link and never waiting on a FIFO.
// Not open on failure, with `error` saying why.
FileDescriptor OpenRegularOnly(const char* path, int flags, unsigned permissions, int& error) {
  FileDescriptor fd = OpenRegularDescriptor(path, flags | O_NOFOLLOW, permissions);
  if (!fd.IsOpen()) error = errno;
  return fd;
}

// The errors of OpenRegularOnly that say something other than a regular file to write
// stands at the path: a link (ELOOP), a FIFO without reader (ENXIO), a FIFO or device
// (EINVAL), a file where a new one must be made (EEXIST).
bool SomethingElseInPlace(int error) {
  return error == ELOOP || error == ENXIO || error == EINVAL || error == EEXIST;
}

// True when this process's user owns the folder that holds `path`.
bool OwnsFolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string folder = slash == nullptr   ? std::string(".")
                             : slash == path    ? std::string("/")
                                                : std::string(path, slash);
  struct stat info {};
  return g_systemCalls.lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == g_systemCalls.geteuid();
}

struct FolderCloser {
  void operator()(DIR* folder) const { g_systemCalls.closedir(folder); }
};
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

}  // namespace

bool RecordFileFailure(int error) { return Failed(error); }

bool PathExists(const char* path) {
  struct stat info {};
  return StatPath(path, info);
}

bool IsFolder(const char* path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool DeleteFileAt(const char* path) {
  return path != nullptr && (g_systemCalls.unlink(path) == 0 || Failed(errno));
}

bool MoveFileReplacing(const char* from, const char* to) {
  return from != nullptr && to != nullptr && (g_systemCalls.rename(from, to) == 0 || Failed(errno));
}

int LastFileError() { return t_lastFileError; }

std::string ErrorText(int error) {
  char text[256];
  // The GNU strerror_r: the wording may be a fixed text instead of the buffer.
  return strerror_r(error, text, sizeof text);
}

std::unique_ptr<File> File::Open(const char* path, FileMode mode) {
  if (path == nullptr) return Failed<File>(EINVAL);
  const OpenFlags open = FlagsFor(mode);
  FileDescriptor fd = mode == FileMode::Read ? OpenRegularDescriptor(path, open.flags)
                                             : OpenFile(path, open.flags, open.permissions);
  if (!fd.IsOpen()) return Failed<File>(errno);
  return std::unique_ptr<File>(new File(fd.Release(), mode == FileMode::Append));
}

std::unique_ptr<File> OpenRegularFile(const char* path, FileMode mode) {
  if (path == nullptr) return Failed<File>(EINVAL);
  const OpenFlags open = FlagsFor(mode);
  int error = 0;
  FileDescriptor fd = OpenRegularOnly(path, open.flags, open.permissions, error);
  // Removing the entry never follows it; the new file is made exclusively, so that a link
  // planted again in between is refused, not followed.
  if (!fd.IsOpen() && (open.flags & O_CREAT) != 0 && SomethingElseInPlace(error) &&
      OwnsFolderOf(path) && g_systemCalls.unlink(path) == 0) {
    fd = OpenRegularOnly(path, open.flags | O_EXCL, open.permissions, error);
  }
  if (!fd.IsOpen()) return Failed<File>(error);
  return std::unique_ptr<File>(new File(fd.Release(), mode == FileMode::Append));
}

File::~File() {
  if (fd_ >= 0) g_systemCalls.close(fd_);
}

bool File::ReadAll(std::size_t maxBytes, std::string& content, std::size_t spare) {
  content.clear();
  // Room for the size the file has now, so that a large file is not copied as it grows;
  // reading still goes on to the end, wherever that is by then.
  struct stat info {};
  if (g_systemCalls.fstat(fd_, &info) == 0 && info.st_size > 0 &&
      static_cast<std::uint64_t>(info.st_size) <= maxBytes) {
    try {
      content.reserve(static_cast<std::size_t>(info.st_size) + spare);
    } catch (const std::bad_alloc&) {
      return Failed(ENOMEM);
    }
  }
  char chunk[8192];
  for (;;) {
    const ssize_t got = g_systemCalls.read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    int error = 0;
    if (got < 0) {
      error = errno;
    } else if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
      error = EFBIG;
    } else if (got == 0) {
      return true;
    } else {
      try {
        content.append(chunk, static_cast<std::size_t>(got));
      } catch (const std::bad_alloc&) {  // a file larger than memory is unreadable too
        error = ENOMEM;
      }
    }
    if (error != 0) {
      content.clear();
      return Failed(error);
    }
  }
}

bool File::Write(std::string_view bytes) {
  struct stat before {};
  if (appending_ && g_systemCalls.fstat(fd_, &before) != 0) return Failed(errno);
  if (WriteAll(fd_, bytes.data(), bytes.size())) return true;
  const int error = errno;
  // Appenders that might write at the same time serialise themselves (the trace log holds
  // its lock), so the size before this write is where its bytes began.
  if (appending_) g_systemCalls.ftruncate(fd_, before.st_size);
  return Failed(error);
}

std::int64_t File::Size() {
  struct stat info {};
  if (g_systemCalls.fstat(fd_, &info) != 0) {
    Failed(errno);
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

bool File::CopyContentsTo(File& target) {
  // Small: the trace log's rotation runs on whichever thread writes the line that passes
  // the limit, and every ping thread's stack would otherwise keep a 64 KiB buffer's pages.
  char chunk[8192];
  for (off_t offset = 0;;) {
    const ssize_t got = g_systemCalls.pread(fd_, chunk, sizeof chunk, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(errno);
    if (got == 0) return true;
    if (!WriteAll(target.fd_, chunk, static_cast<std::size_t>(got))) return Failed(errno);
    offset += got;
  }
}

bool File::CopyPermissionsTo(File& target) {
  struct stat info {};
  if (g_systemCalls.fstat(fd_, &info) != 0) return Failed(errno);
  // The owner first: a change of owner clears the set-id bits that fchmod then restores.
  // Only a privileged process may give a file away; a refusal leaves the owner as it is.
  g_systemCalls.fchown(target.fd_, info.st_uid, info.st_gid);
  return g_systemCalls.fchmod(target.fd_, info.st_mode & 07777) == 0 || Failed(errno);
}

bool File::Truncate() { return g_systemCalls.ftruncate(fd_, 0) == 0 || Failed(errno); }

bool File::Close() {
  const int fd = fd_;
  fd_ = -1;
  return g_systemCalls.close(fd) == 0 || Failed(errno);
}

bool CreateFolder(const char* path) {
  if (path == nullptr) return false;
  // Never writable by group or others, whatever the umask: whoever may write a folder may
  // replace the files in it (the certificate the agent uses).
  if (g_systemCalls.mkdir(path, 0755) == 0) return true;
  const int error = errno;
  return (error == EEXIST && IsFolder(path)) || Failed(error);
}

bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (folder == nullptr || pattern == nullptr) return false;
  FolderHandle listing(g_systemCalls.opendir(folder));
  if (!listing) return false;
  std::string prefix(folder);
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  for (;;) {
    errno = 0;
    const struct dirent* entry = g_systemCalls.readdir(listing.get());
    if (entry == nullptr) {
      if (errno == 0) return true;
      entries.clear();
      return false;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !MatchesWildcard(name, pattern, WildcardRules{})) continue;
    struct stat info {};
    // An entry that vanished since the listing, or a dangling link, is left out.
    if (!StatPath((prefix + entry->d_name).c_str(), info)) continue;
    entries.push_back(FolderEntry{std::string(name), Nanoseconds(info.st_mtim),
                                  S_ISDIR(info.st_mode)});
  }
}

bool IsFileBusy(const char* path) {
  if (path == nullptr) return false;
  const FileDescriptor file = OpenRegularDescriptor(path, O_RDONLY | O_NOFOLLOW);
  if (!file.IsOpen()) return false;
  // The probe's own lock, if it gets one, goes with its descriptor.
  return g_systemCalls.flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

std::unique_ptr<FileWriterLock> FileWriterLock::Acquire(const char* path) {
  if (path == nullptr) return nullptr;
  FileDescriptor file = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (!file.IsOpen() || g_systemCalls.flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  return std::unique_ptr<FileWriterLock>(new FileWriterLock(file.Release()));
}

std::unique_ptr<FileWriterLock> FileWriterLock::AcquireWaiting(const char* path) {
  if (path == nullptr) return nullptr;
  FileDescriptor file = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0644);
  if (!file.IsOpen()) return nullptr;
  while (g_systemCalls.flock(file.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return nullptr;
  }
  return std::unique_ptr<FileWriterLock>(new FileWriterLock(file.Release()));
}

FileWriterLock::~FileWriterLock() { g_systemCalls.close(fd_); }

bool FileWriterLock::Truncate() { return g_systemCalls.ftruncate(fd_, 0) == 0 || Failed(errno); }

bool FileWriterLock::Write(std::string_view bytes) {
  return WriteAll(fd_, bytes.data(), bytes.size()) || Failed(errno);
}

bool SetLastWriteTime(const char* path, std::int64_t time) {
  if (path == nullptr) return false;
  struct timespec times[2] {};
  times[0].tv_nsec = UTIME_OMIT;
  // Floor division, so a time before the epoch keeps 0 <= tv_nsec < 1e9.
  std::int64_t seconds = time / 1000000000LL;
  std::int64_t rest = time % 1000000000LL;
  if (rest < 0) {
    rest += 1000000000LL;
    --seconds;
  }
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest);
  return g_systemCalls.utimensat(AT_FDCWD, path, times, 0) == 0;
}

}  // namespace gw::platform
