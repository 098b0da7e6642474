// Owned file handles, regular-file opens and access rules on Windows.
#include "platform/win32/file_handle.h"

#include <cerrno>

#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

// Full control for Administrators and SYSTEM, a protected DACL (nothing inherited).
constexpr const wchar_t* kAdministratorsOnly = L"D:P(A;;FA;;;BA)(A;;FA;;;SY)";

// A security descriptor from SDDL, freed with LocalFree when it goes.
class SecurityDescriptor {
 public:
  // On failure descriptor_ stays null, which OpenPath checks before using it.
  explicit SecurityDescriptor(const wchar_t* sddl) {
    g_systemCalls.ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                       &descriptor_, nullptr);
  }
  // Keeps the thread's last error, which the caller reads after the call it made.
  ~SecurityDescriptor() {
    const DWORD error = GetLastError();
    if (descriptor_ != nullptr) LocalFree(descriptor_);
    SetLastError(error);
  }
  // Not copyable, so LocalFree runs once per descriptor.
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace

OwnedHandle::~OwnedHandle() {
  if (handle_ != nullptr) g_systemCalls.CloseHandle(handle_);
}

// The self-move check keeps the handle from being closed and then kept.
OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) g_systemCalls.CloseHandle(handle_);
    handle_ = other.Release();
  }
  return *this;
}

// Gives up ownership: the caller must close the handle, and this object's destructor no longer
// will.
HANDLE OwnedHandle::Release() {
  HANDLE handle = handle_;
  handle_ = nullptr;
  return handle;
}

// Only the group and other bits count: 0600 gives AdministratorsOnly, while 0640 or 0644 gives
// Inherited.
FileAccessRule AccessRuleOf(unsigned mode) {
  return (mode & 077) == 0 ? FileAccessRule::AdministratorsOnly : FileAccessRule::Inherited;
}

OwnedHandle OpenPath(std::string_view path, DWORD access, DWORD disposition, DWORD flags,
                     FileAccessRule rule, DWORD share) {
  const std::wstring wide = Wide(path);
  if (rule == FileAccessRule::Inherited) {
    // Null security attributes let a newly created file take its folder's inherited rules.
    return OwnedHandle(g_systemCalls.CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                                 flags | FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  const SecurityDescriptor restricted(kAdministratorsOnly);
  // The conversion failed, so this returns an empty handle with the conversion's last error still
  // set for the caller.
  if (restricted.Get() == nullptr) return OwnedHandle();
  // FALSE means the handle is not inherited by processes this one starts.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, restricted.Get(), FALSE};
  return OwnedHandle(g_systemCalls.CreateFileW(wide.c_str(), access, share, &attributes,
                                               disposition, flags | FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
}

OwnedHandle OpenRegularHandle(std::string_view path, DWORD access, DWORD disposition,
                              FileAccessRule rule, int& error) {
  error = 0;
  const DWORD standing = g_systemCalls.GetFileAttributesW(Wide(path).c_str());
  // A path that does not exist yet skips this check, so the disposition can create it.
  if (standing != INVALID_FILE_ATTRIBUTES) {
    if ((standing & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      error = ELOOP;
    } else if ((standing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    }
    if (error != 0) return OwnedHandle();
  }
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the checks below
  // see the link.
  OwnedHandle file = OpenPath(path, access, disposition, FILE_FLAG_OPEN_REPARSE_POINT, rule);
  if (!file.IsOpen()) {
    error = ErrnoOf(GetLastError());
    return file;
  }
  // The entry may have changed since it was looked at: the open handle decides.
  BY_HANDLE_FILE_INFORMATION info{};
  // A pipe, console or other non-disk handle is refused with EINVAL.
  if (g_systemCalls.GetFileType(file.Get()) != FILE_TYPE_DISK) {
    error = EINVAL;
  } else if (!g_systemCalls.GetFileInformationByHandle(file.Get(), &info)) {
    error = ErrnoOf(GetLastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ELOOP;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EISDIR;
  }
  // Returning a new empty handle drops file, whose destructor closes it.
  if (error != 0) return OwnedHandle();
  return file;
}

bool WriteAll(HANDLE file, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    // WriteFile takes a DWORD count, so large writes go in pieces of at most 0x40000000 bytes;
    // 0x50000000 bytes take at least two calls.
    const DWORD part = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!g_systemCalls.WriteFile(file, next, part, &written, nullptr)) return false;
    if (written == 0) {  // no progress and no error: never loop on it
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    // A partial write only advances the position; the rest goes in the next round.
    next += written;
    count -= written;
  }
  return true;
}

// Maps the thread's last Windows error to an errno and returns what RecordFileFailure returns.
bool RecordLastWindowsFailure() { return RecordFileFailure(ErrnoOf(GetLastError())); }

}  // namespace gw::platform
