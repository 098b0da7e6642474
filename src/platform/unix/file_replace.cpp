// Replacing a file's contents through a temporary file beside it, keeping its owner and
// permission bits, with a rewrite in place where no temporary can be made or given them;
// new files through the same temporary.
#include "platform/file_replace.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/files.h"

#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own bound on a chain of links
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kPermissionBits = 0777;  // set-id and sticky bits are never carried over
constexpr std::size_t kLinkTextSize = 4096;

// `path` with symbolic links at its last component followed to the final target, which
// need not exist yet. False on a loop or a link that cannot be read.
bool FinalTarget(const char* path, std::string& target) {
  target = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (g_systemCalls.lstat(target.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    char link[kLinkTextSize];
    const ssize_t length = g_systemCalls.readlink(target.c_str(), link, sizeof link);
    if (length <= 0) return false;
    if (static_cast<std::size_t>(length) >= sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string next(link, static_cast<std::size_t>(length));
    if (next.front() != '/') {
      // A relative link is relative to the folder that holds it.
      const std::size_t slash = target.rfind('/');
      next.insert(0, slash == std::string::npos ? std::string() : target.substr(0, slash + 1));
    }
    target = std::move(next);
  }
  errno = ELOOP;
  return false;
}

bool Truncate(int fd, std::size_t size) {
  int rc;
  do {
    rc = g_systemCalls.ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool RewriteInPlace(FileDescriptor file, const struct stat& old, std::string_view contents) {
  // Only the owner or a privileged process may take the others' bits away.
  if ((old.st_mode & S_IRWXO) != 0) {
    g_systemCalls.fchmod(file.Get(), old.st_mode & kPermissionBits & ~S_IRWXO);
  }
  return (WriteAll(file.Get(), contents.data(), contents.size()) &&
          Truncate(file.Get(), contents.size()) && g_systemCalls.fsync(file.Get()) == 0 &&
          g_systemCalls.close(file.Release()) == 0) ||
         RecordFileFailure(errno);
}

}  // namespace

PendingFile::PendingFile(int fd, std::string target, unsigned mode)
    : fd_(fd), target_(std::move(target)), temporary_(target_ + ".new"), mode_(mode) {}

std::unique_ptr<PendingFile> PendingFile::Create(const char* path, unsigned mode) {
  if (path == nullptr) {
    RecordFileFailure(EINVAL);
    return nullptr;
  }
  struct stat standing {};
  if (g_systemCalls.lstat(path, &standing) == 0 && !S_ISREG(standing.st_mode)) {
    RecordFileFailure(S_ISLNK(standing.st_mode)  ? ELOOP
                      : S_ISDIR(standing.st_mode) ? EISDIR
                                                  : EINVAL);
    return nullptr;
  }
  const std::string temporary = std::string(path) + ".new";
  g_systemCalls.unlink(temporary.c_str());  // left by a failed save; a link is removed, not followed
  FileDescriptor created =
      OpenFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode);
  if (!created.IsOpen()) {
    RecordFileFailure(errno);
    return nullptr;
  }
  return std::unique_ptr<PendingFile>(new PendingFile(created.Release(), path, mode));
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) g_systemCalls.close(fd_);
  if (!committed_) g_systemCalls.unlink(temporary_.c_str());
}

bool PendingFile::Write(std::string_view bytes) {
  return fd_ >= 0 && (WriteAll(fd_, bytes.data(), bytes.size()) || RecordFileFailure(errno));
}

bool PendingFile::Commit() {
  if (fd_ < 0) return RecordFileFailure(EBADF);
  const int fd = fd_;
  fd_ = -1;
  const bool written = g_systemCalls.fchmod(fd, static_cast<mode_t>(mode_)) == 0 &&
                       g_systemCalls.fsync(fd) == 0;
  // A failing close is a failed write too.
  if (g_systemCalls.close(fd) != 0 || !written ||
      g_systemCalls.rename(temporary_.c_str(), target_.c_str()) != 0) {
    return RecordFileFailure(errno);
  }
  committed_ = true;
  return true;
}

bool ReplaceFileContents(const char* path, std::string_view contents) {
  if (path == nullptr) return RecordFileFailure(EINVAL);
  std::string target;
  if (!FinalTarget(path, target)) return RecordFileFailure(errno);

  // Opening for writing without truncation changes nothing and proves the right to write;
  // a FIFO without a reader or a device is refused rather than waited on.
  FileDescriptor existing = OpenFile(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat old {};
  if (existing.IsOpen()) {
    if (g_systemCalls.fstat(existing.Get(), &old) != 0) return RecordFileFailure(errno);
    if (!S_ISREG(old.st_mode)) return RecordFileFailure(EINVAL);
    if ((old.st_mode & S_IWUSR) == 0) return RecordFileFailure(EACCES);
  } else if (errno != ENOENT) {
    return RecordFileFailure(errno);
  }
  const bool exists = existing.IsOpen();
  const mode_t mode = exists ? (old.st_mode & kPermissionBits & ~S_IRWXO) : kNewFileMode;

  std::unique_ptr<PendingFile> pending = PendingFile::Create(target.c_str(), mode);
  if (!pending) {
    const int error = LastFileError();
    if (!exists || (error != EACCES && error != EPERM)) return false;
    return RewriteInPlace(std::move(existing), old, contents);
  }
  // The owner and group first: a change of owner may clear bits that fchmod then sets.
  if (exists && g_systemCalls.fchown(pending->fd_, old.st_uid, old.st_gid) != 0) {
    pending.reset();
    return RewriteInPlace(std::move(existing), old, contents);
  }
  return pending->Write(contents) && pending->Commit();
}

}  // namespace gw::platform
