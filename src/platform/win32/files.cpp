// File and folder operations on Windows.
//
// Windows choices: every open shares reading, writing and deleting, so that a file open
// here can be renamed or removed, as on Linux (the one exception is the diagnostic file's
// writer lock, below). Folders list with the system's own pattern rules (FindFirstFileW:
// letter case ignored, "*.*" matches every name). Errors are reported as errno values
// (ERROR_FILE_NOT_FOUND ENOENT, ERROR_ACCESS_DENIED EACCES ...).
#include "platform/files.h"

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/clock.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

thread_local int t_lastFileError = 0;

template <typename T>
std::unique_ptr<T> Failed(int error) {
  t_lastFileError = error;
  return nullptr;
}

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

std::int64_t NanosecondsOf(const FILETIME& time) {
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochDifference) * 100;
}

FILETIME FileTimeOf(std::int64_t nanoseconds) {
  // Floor division, so a time before the epoch rounds down as on Linux.
  std::int64_t ticks = nanoseconds / 100;
  if (nanoseconds % 100 < 0) --ticks;
  const auto value = static_cast<std::uint64_t>(ticks + kEpochDifference);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

DWORD Attributes(const char* path) {
  return path == nullptr ? INVALID_FILE_ATTRIBUTES
                         : g_systemCalls.GetFileAttributesW(Wide(path).c_str());
}

// How CreateFileW is asked for each FileMode.
struct OpenRequest {
  DWORD access;
  DWORD disposition;
  FileAccessRule rule;
};

OpenRequest RequestFor(FileMode mode) {
  switch (mode) {
    case FileMode::CreateOrTruncate:
      return {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FileAccessRule::Inherited};
    case FileMode::Append:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FileAccessRule::Inherited};
    case FileMode::CreateOwnerOnly:
      // WRITE_DAC: a new file of this process may be given another file's access list
      // (CopyPermissionsTo), which GENERIC_WRITE alone does not allow.
      return {GENERIC_READ | GENERIC_WRITE | WRITE_DAC, CREATE_NEW,
              FileAccessRule::AdministratorsOnly};
    case FileMode::Update:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FileAccessRule::Inherited};
    case FileMode::Read:
      break;
  }
  return {GENERIC_READ, OPEN_EXISTING, FileAccessRule::Inherited};
}

bool Creates(FileMode mode) { return mode != FileMode::Read && mode != FileMode::Update; }

bool SeekTo(HANDLE file, std::int64_t offset, DWORD method) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  return g_systemCalls.SetFilePointerEx(file, distance, nullptr, method) != FALSE;
}

std::int64_t SizeOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!g_systemCalls.GetFileInformationByHandle(file, &info)) return -1;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                   info.nFileSizeLow);
}

// Reads up to `size` bytes at `offset` without regard to the file position.
bool ReadAt(HANDLE file, std::int64_t offset, char* buffer, DWORD size, DWORD& got) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  got = 0;
  if (g_systemCalls.ReadFile(file, buffer, size, &got, &at)) return true;
  return GetLastError() == ERROR_HANDLE_EOF;
}

}  // namespace

bool RecordFileFailure(int error) {
  t_lastFileError = error;
  return false;
}

bool PathExists(const char* path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const char* path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DeleteFileAt(const char* path) {
  // DeleteFileW removes a symbolic link itself, never its target.
  return path != nullptr &&
         (g_systemCalls.DeleteFileW(Wide(path).c_str()) || RecordLastWindowsFailure());
}

bool MoveFileReplacing(const char* from, const char* to) {
  return from != nullptr && to != nullptr &&
         (g_systemCalls.MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
          RecordLastWindowsFailure());
}

int LastFileError() { return t_lastFileError; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::unique_ptr<File> File::Open(const char* path, FileMode mode) {
  if (path == nullptr) return Failed<File>(EINVAL);
  const OpenRequest request = RequestFor(mode);
  if (mode == FileMode::Read) {
    // Links are followed here; only a regular file is read, never a device or pipe.
    OwnedHandle file = OpenPath(path, request.access, request.disposition);
    if (!file.IsOpen()) {
      const DWORD error = GetLastError();
      return Failed<File>(IsFolder(path) ? EISDIR : ErrnoOf(error));
    }
    if (g_systemCalls.GetFileType(file.Get()) != FILE_TYPE_DISK) return Failed<File>(EINVAL);
    return std::unique_ptr<File>(new File(file.Release(), false));
  }
  OwnedHandle file = OpenPath(path, request.access, request.disposition, 0, request.rule);
  if (!file.IsOpen()) {
    const DWORD error = GetLastError();
    return Failed<File>(IsFolder(path) ? EISDIR : ErrnoOf(error));
  }
  return std::unique_ptr<File>(new File(file.Release(), mode == FileMode::Append));
}

std::unique_ptr<File> OpenRegularFile(const char* path, FileMode mode) {
  if (path == nullptr) return Failed<File>(EINVAL);
  const OpenRequest request = RequestFor(mode);
  int error = 0;
  OwnedHandle file =
      OpenRegularHandle(path, request.access, request.disposition, request.rule, error);
  // A link or anything else in the place of the file is removed (never followed) and the
  // file made exclusively, so that one planted again in between is refused. Windows
  // choice: no owner check of the folder; its rules decide whether the removal is allowed.
  if (!file.IsOpen() && Creates(mode) && (error == ELOOP || error == EINVAL || error == EEXIST) &&
      g_systemCalls.DeleteFileW(Wide(path).c_str())) {
    file = OpenRegularHandle(path, request.access, CREATE_NEW, request.rule, error);
  }
  if (!file.IsOpen()) return Failed<File>(error);
  return std::unique_ptr<File>(new File(file.Release(), mode == FileMode::Append));
}

File::~File() {
  if (fd_ != kNoFile) g_systemCalls.CloseHandle(fd_);
}

bool File::ReadAll(std::size_t maxBytes, std::string& content, std::size_t spare) {
  content.clear();
  const std::int64_t size = SizeOf(fd_);
  if (size > 0 && static_cast<std::uint64_t>(size) <= maxBytes) {
    try {
      content.reserve(static_cast<std::size_t>(size) + spare);
    } catch (const std::bad_alloc&) {
      return RecordFileFailure(ENOMEM);
    }
  }
  char chunk[8192];
  for (;;) {
    DWORD got = 0;
    int error = 0;
    if (!g_systemCalls.ReadFile(fd_, chunk, sizeof chunk, &got, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return true;
      error = ErrnoOf(GetLastError());
    } else if (content.size() + got > maxBytes) {
      error = EFBIG;
    } else if (got == 0) {
      return true;
    } else {
      try {
        content.append(chunk, got);
      } catch (const std::bad_alloc&) {
        error = ENOMEM;
      }
    }
    if (error != 0) {
      content.clear();
      return RecordFileFailure(error);
    }
  }
}

bool File::Write(std::string_view bytes) {
  std::int64_t before = 0;
  if (appending_) {
    // Appenders that might write at the same time serialise themselves (the trace log
    // holds its lock), so the end found here is where this write's bytes begin.
    before = SizeOf(fd_);
    if (before < 0 || !SeekTo(fd_, 0, FILE_END)) return RecordLastWindowsFailure();
  }
  if (WriteAll(fd_, bytes.data(), bytes.size())) return true;
  const DWORD error = GetLastError();
  if (appending_ && SeekTo(fd_, before, FILE_BEGIN)) g_systemCalls.SetEndOfFile(fd_);
  return RecordFileFailure(ErrnoOf(error));
}

std::int64_t File::Size() {
  const std::int64_t size = SizeOf(fd_);
  if (size < 0) RecordLastWindowsFailure();
  return size;
}

bool File::CopyContentsTo(File& target) {
  char chunk[8192];
  for (std::int64_t offset = 0;;) {
    DWORD got = 0;
    if (!ReadAt(fd_, offset, chunk, sizeof chunk, got)) return RecordLastWindowsFailure();
    if (got == 0) return true;
    if (!WriteAll(target.fd_, chunk, got)) return RecordLastWindowsFailure();
    offset += got;
  }
}

bool File::CopyPermissionsTo(File& target) {
  // The design's DACL copy: the source's access list, protected when the source's is.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = g_systemCalls.GetSecurityInfo(fd_, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                  nullptr, nullptr, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return RecordFileFailure(ErrnoOf(got));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD set = g_systemCalls.SetSecurityInfo(target.fd_, SE_FILE_OBJECT, what, nullptr,
                                                  nullptr, dacl, nullptr);
  LocalFree(descriptor);
  return set == ERROR_SUCCESS || RecordFileFailure(ErrnoOf(set));
}

bool File::Truncate() {
  return (SeekTo(fd_, 0, FILE_BEGIN) && g_systemCalls.SetEndOfFile(fd_)) ||
         RecordLastWindowsFailure();
}

bool File::Close() {
  HANDLE file = fd_;
  fd_ = kNoFile;
  return g_systemCalls.CloseHandle(file) || RecordLastWindowsFailure();
}

bool CreateFolder(const char* path) {
  if (path == nullptr) return false;
  if (g_systemCalls.CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  return (error == ERROR_ALREADY_EXISTS && IsFolder(path)) || RecordFileFailure(ErrnoOf(error));
}

bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (folder == nullptr || pattern == nullptr) return false;
  // A name holds no separator; FindFirstFileW would take one as part of the folder.
  if (std::string_view(pattern).find_first_of("/\\") != std::string_view::npos) {
    return IsFolder(folder);
  }
  std::string search(folder);
  if (search.empty() || (search.back() != '/' && search.back() != '\\')) search += '\\';
  search += pattern;
  WIN32_FIND_DATAW found{};
  HANDLE listing = g_systemCalls.FindFirstFileW(Wide(search).c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    // A folder that exists but holds no match is an empty listing.
    return GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(folder);
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    entries.push_back(FolderEntry{Narrow(name), NanosecondsOf(found.ftLastWriteTime),
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (g_systemCalls.FindNextFileW(listing, &found));
  const DWORD end = GetLastError();
  g_systemCalls.FindClose(listing);
  if (end == ERROR_NO_MORE_FILES) return true;
  entries.clear();
  return false;
}

bool IsFileBusy(const char* path) {
  if (path == nullptr) return false;
  // Windows' share modes: the writer holds the file open for writing and lets others only
  // read, so an open that denies writing fails while it writes.
  const DWORD standing = Attributes(path);
  if (standing == INVALID_FILE_ATTRIBUTES ||
      (standing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  const OwnedHandle probe =
      OpenPath(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
               FileAccessRule::Inherited, FILE_SHARE_READ | FILE_SHARE_DELETE);
  return !probe.IsOpen() && GetLastError() == ERROR_SHARING_VIOLATION;
}

namespace {

// Others may read the file (the renderer does) but neither write it nor open it to check
// that nobody does.
OwnedHandle OpenForWriterLock(const char* path) {
  return OpenPath(path, FILE_APPEND_DATA | FILE_WRITE_DATA, OPEN_ALWAYS, 0,
                  FileAccessRule::Inherited, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

}  // namespace

std::unique_ptr<FileWriterLock> FileWriterLock::Acquire(const char* path) {
  if (path == nullptr) return nullptr;
  OwnedHandle file = OpenForWriterLock(path);
  if (!file.IsOpen()) return nullptr;
  return std::unique_ptr<FileWriterLock>(new FileWriterLock(file.Release()));
}

std::unique_ptr<FileWriterLock> FileWriterLock::AcquireWaiting(const char* path) {
  if (path == nullptr) return nullptr;
  for (;;) {
    const DWORD standing = Attributes(path);
    if (standing != INVALID_FILE_ATTRIBUTES &&
        (standing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      return nullptr;
    }
    OwnedHandle file = OpenForWriterLock(path);
    if (file.IsOpen()) return std::unique_ptr<FileWriterLock>(new FileWriterLock(file.Release()));
    if (GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
    SleepMs(10);
  }
}

FileWriterLock::~FileWriterLock() { g_systemCalls.CloseHandle(fd_); }

bool FileWriterLock::Truncate() {
  return (SeekTo(fd_, 0, FILE_BEGIN) && g_systemCalls.SetEndOfFile(fd_)) ||
         RecordLastWindowsFailure();
}

bool FileWriterLock::Write(std::string_view bytes) {
  return (SeekTo(fd_, 0, FILE_END) && WriteAll(fd_, bytes.data(), bytes.size())) ||
         RecordLastWindowsFailure();
}

bool SetLastWriteTime(const char* path, std::int64_t time) {
  if (path == nullptr) return false;
  const OwnedHandle file =
      OpenPath(path, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  const FILETIME written = FileTimeOf(time);
  return file.IsOpen() && g_systemCalls.SetFileTime(file.Get(), nullptr, nullptr, &written);
}

}  // namespace gw::platform
