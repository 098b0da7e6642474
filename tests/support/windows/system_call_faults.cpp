// The calls SystemCallFaults fails on Windows, with the Windows error that matches the
// fault's errno value (both tables in system_call_faults.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"
#include "support/fault_plan.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Each is saved by InstallFault for its FaultyCall and put back by RemoveFault; the Faulty
// functions pass through to them when Judge lets the call pass.
decltype(g_systemCalls.CreateFileW) g_realCreate;
decltype(g_systemCalls.WriteFile) g_realWriteFile;
decltype(g_systemCalls.MoveFileExW) g_realMove;
decltype(g_systemCalls.ReplaceFileW) g_realReplace;
decltype(g_systemCalls.send) g_realSend;
decltype(g_systemCalls.recv) g_realRecv;
decltype(g_systemCalls.FlushFileBuffers) g_realFlush;
decltype(g_systemCalls.LockFileEx) g_realLock;
decltype(g_systemCalls.getaddrinfo) g_realLookup;
decltype(g_systemCalls.socket) g_realSocket;
decltype(g_systemCalls.GetComputerNameExW) g_realComputerName;
// Holds the same table entry as g_realComputerName, saved by NameLookup rather than HostName; with
// both installed, the one installed second saves the other's replacement, so calls chain through
// both.
decltype(g_systemCalls.GetComputerNameExW) g_realDnsName;
decltype(g_systemCalls.getsockname) g_realLocalAddress;

// The key passed to Judge for calls that have no file or socket of their own: create, rename,
// lookup, host name and socket open.
constexpr std::uintptr_t kNoHandle = static_cast<std::uintptr_t>(gw::platform::kNoSocket);

// One errno value and the Windows error that stands for it.
struct ErrorPair {
  int errnoValue;
  DWORD windowsError;
};

// Errno values for file calls, searched by SetFileError; an errno missing here fails the test.
constexpr ErrorPair kFileErrors[] = {
    {ENOSPC, ERROR_DISK_FULL},       {EIO, ERROR_WRITE_FAULT},
    {EACCES, ERROR_ACCESS_DENIED},   {ENOENT, ERROR_FILE_NOT_FOUND},
    {EEXIST, ERROR_FILE_EXISTS},     {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOLCK, ERROR_SHARING_BUFFER_EXCEEDED},
};

// Errno values for socket calls, searched by SocketErrorOf; these codes go to WSASetLastError.
constexpr ErrorPair kSocketErrors[] = {
    {ECONNRESET, WSAECONNRESET},     {EPIPE, WSAECONNABORTED},
    {ECONNREFUSED, WSAECONNREFUSED}, {ETIMEDOUT, WSAETIMEDOUT},
    {EMFILE, WSAEMFILE},             {ENOBUFS, WSAENOBUFS},
};

template <std::size_t N>
DWORD WindowsErrorOf(const ErrorPair (&table)[N], int error) {
  // Linear search, first match wins.
  for (const ErrorPair& pair : table) {
    if (pair.errnoValue == error) return pair.windowsError;
  }
  // A fault planned with an errno missing from the table fails the current test, while
  // ERROR_GEN_FAILURE keeps the faulty call failing.
  ADD_FAILURE() << "errno " << error << " has no Windows error in system_call_faults.h";
  return ERROR_GEN_FAILURE;
}

// Fails the call as the system would: its error for GetLastError.
void SetFileError(FaultyCall call) {
  // PlannedError gives the errno that the plan chose for this call.
  SetLastError(WindowsErrorOf(kFileErrors, PlannedError(call)));
}

// The handle's value as an integer, the key by which Judge tells files apart.
std::uintptr_t HandleOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

HANDLE WINAPI FaultyCreate(LPCWSTR path, DWORD access, DWORD share,
                           LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                           HANDLE model) {
  // Only dispositions that may create a file count; OPEN_EXISTING and TRUNCATE_EXISTING always go
  // straight to the real call.
  const bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                       disposition == OPEN_ALWAYS;
  // The path goes to CountsPath as a lambda, so it is converted only if CountsPath calls it;
  // thanks to the short-circuit, calls that do not create or do not count never reach Judge.
  if (!creates || !CountsPath(FaultyCall::FileCreate, [=] { return gw::platform::Narrow(path); }) ||
      Judge(FaultyCall::FileCreate, kNoHandle) == Verdict::Pass) {
    return g_realCreate(path, access, share, security, disposition, flags, model);
  }
  SetFileError(FaultyCall::FileCreate);
  // Fails as CreateFileW does: no handle, with the error in GetLastError.
  return INVALID_HANDLE_VALUE;
}

// The path of the file open on `file`.
std::string PathOf(HANDLE file) {
  // Room for MAX_PATH * 4 wide characters; GetFinalPathNameByHandleW returns 0 on error or a
  // length at least the buffer size when the path does not fit, and both give an empty string.
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  return length > 0 && length < MAX_PATH * 4 ? gw::platform::Narrow(std::wstring_view(path, length))
                                             : std::string();
}

BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                            LPOVERLAPPED overlapped) {
  // Writes to files that do not count go to the real call without consulting Judge.
  if (!CountsPath(FaultyCall::FileWrite, [=] { return PathOf(file); })) {
    return g_realWriteFile(file, bytes, count, written, overlapped);
  }
  switch (Judge(FaultyCall::FileWrite, HandleOf(file))) {
    case Verdict::Pass:
      return g_realWriteFile(file, bytes, count, written, overlapped);
    case Verdict::Half:
      // Half writes half the bytes and reports the short count through *written, e.g. 9 becomes 4;
      // a write of 0 or 1 byte is passed whole.
      return g_realWriteFile(file, bytes, count > 1 ? count / 2 : count, written, overlapped);
    case Verdict::Fail:
      break;
  }
  // Fail writes nothing, and *written says so when the caller gave one.
  if (written != nullptr) *written = 0;
  SetFileError(FaultyCall::FileWrite);
  return FALSE;
}

BOOL WINAPI FaultyMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // MoveFileExW and ReplaceFileW share the Rename fault; a move counts by its source path.
  if (!CountsPath(FaultyCall::Rename, [=] { return gw::platform::Narrow(from); }) ||
      Judge(FaultyCall::Rename, kNoHandle) == Verdict::Pass) {
    return g_realMove(from, to, flags);
  }
  SetFileError(FaultyCall::Rename);
  return FALSE;
}

BOOL WINAPI FaultyReplace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                          LPVOID exclude, LPVOID reserved) {
  // A replace counts by the replacement, the file that takes the replaced file's name.
  if (!CountsPath(FaultyCall::Rename, [=] { return gw::platform::Narrow(replacement); }) ||
      Judge(FaultyCall::Rename, kNoHandle) == Verdict::Pass) {
    return g_realReplace(replaced, replacement, backup, flags, exclude, reserved);
  }
  SetFileError(FaultyCall::Rename);
  return FALSE;
}

BOOL WINAPI FaultyFlush(HANDLE file) {
  // Flush and lock consult Judge for every call, keyed by the handle, with no path check.
  if (Judge(FaultyCall::FileSync, HandleOf(file)) == Verdict::Pass) return g_realFlush(file);
  SetFileError(FaultyCall::FileSync);
  return FALSE;
}

BOOL WINAPI FaultyLock(HANDLE file, DWORD flags, DWORD reserved, DWORD lowBytes, DWORD highBytes,
                       LPOVERLAPPED overlapped) {
  if (Judge(FaultyCall::FileLock, HandleOf(file)) == Verdict::Pass) {
    return g_realLock(file, flags, reserved, lowBytes, highBytes, overlapped);
  }
  SetFileError(FaultyCall::FileLock);
  return FALSE;
}

INT WSAAPI FaultyLookup(PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* found) {
  if (Judge(FaultyCall::NameLookup, kNoHandle) == Verdict::Pass) {
    return g_realLookup(node, service, hints, found);
  }
  // A lookup fault is not taken from the errno table: it always fails with WSAHOST_NOT_FOUND, both
  // as the result and as the last error.
  WSASetLastError(WSAHOST_NOT_FOUND);
  return WSAHOST_NOT_FOUND;
}

// The machine's DNS name is the one name Windows finds without a lookup.
BOOL WINAPI FaultyDnsName(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  // Every other name format passes through untouched; only the fully qualified DNS form shares the
  // NameLookup fault.
  if (format != ComputerNameDnsFullyQualified ||
      Judge(FaultyCall::NameLookup, kNoHandle) == Verdict::Pass) {
    return g_realDnsName(format, buffer, size);
  }
  SetLastError(ERROR_NO_DATA);
  return FALSE;
}

BOOL WINAPI FaultyComputerName(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  // HostName fails every format of GetComputerNameExW.
  if (Judge(FaultyCall::HostName, kNoHandle) == Verdict::Pass) {
    return g_realComputerName(format, buffer, size);
  }
  SetLastError(ERROR_NO_DATA);
  return FALSE;
}

SOCKET WSAAPI FaultySocket(int family, int type, int protocol) {
  if (Judge(FaultyCall::SocketOpen, kNoHandle) == Verdict::Pass) {
    return g_realSocket(family, type, protocol);
  }
  // Fails as socket does: INVALID_SOCKET, with the mapped error in WSAGetLastError.
  WSASetLastError(SocketErrorOf(PlannedError(FaultyCall::SocketOpen)));
  return INVALID_SOCKET;
}

// real takes the byte count so that Half can shrink it, e.g. 10 becomes 5 and 1 stays 1; Judge is
// keyed by the socket.
template <typename Real>
int Transfer(Real real, FaultyCall call, SOCKET socket, int count) {
  switch (Judge(call, static_cast<std::uintptr_t>(socket))) {
    case Verdict::Pass:
      return real(count);
    case Verdict::Half:
      return real(count > 1 ? count / 2 : count);
    case Verdict::Fail:
      break;
  }
  // Fail moves no bytes and returns SOCKET_ERROR with the planned error mapped through
  // kSocketErrors.
  WSASetLastError(SocketErrorOf(PlannedError(call)));
  return SOCKET_ERROR;
}

int WSAAPI FaultySend(SOCKET socket, const char* bytes, int count, int flags) {
  // Send and receive share Transfer and differ only in the real call and the FaultyCall.
  return Transfer([=](int n) { return g_realSend(socket, bytes, n, flags); }, FaultyCall::Send,
                  socket, count);
}

int WSAAPI FaultyRecv(SOCKET socket, char* bytes, int count, int flags) {
  return Transfer([=](int n) { return g_realRecv(socket, bytes, n, flags); },
                  FaultyCall::Receive, socket, count);
}

int WSAAPI FaultyLocalAddress(SOCKET socket, sockaddr* address, int* length) {
  // Keyed by the socket, like Transfer; a fault leaves address and length untouched.
  if (Judge(FaultyCall::LocalAddress, static_cast<std::uintptr_t>(socket)) == Verdict::Pass) {
    return g_realLocalAddress(socket, address, length);
  }
  WSASetLastError(SocketErrorOf(PlannedError(FaultyCall::LocalAddress)));
  return SOCKET_ERROR;
}

}  // namespace

// Each case saves the real entry before replacing it, so InstallFault and RemoveFault must pair up
// for a call; installing the same call twice in a row would save the replacement as the real call.
void InstallFault(FaultyCall call) {
  switch (call) {
    case FaultyCall::FileCreate:
      g_realCreate = g_systemCalls.CreateFileW;
      g_systemCalls.CreateFileW = &FaultyCreate;
      break;
    case FaultyCall::FileWrite:
      g_realWriteFile = g_systemCalls.WriteFile;
      g_systemCalls.WriteFile = &FaultyWriteFile;
      break;
    case FaultyCall::Rename:
      g_realMove = g_systemCalls.MoveFileExW;
      g_realReplace = g_systemCalls.ReplaceFileW;
      g_systemCalls.MoveFileExW = &FaultyMove;
      g_systemCalls.ReplaceFileW = &FaultyReplace;
      break;
    case FaultyCall::Send:
      g_realSend = g_systemCalls.send;
      g_systemCalls.send = &FaultySend;
      break;
    case FaultyCall::Receive:
      g_realRecv = g_systemCalls.recv;
      g_systemCalls.recv = &FaultyRecv;
      break;
    case FaultyCall::FileSync:
      g_realFlush = g_systemCalls.FlushFileBuffers;
      g_systemCalls.FlushFileBuffers = &FaultyFlush;
      break;
    case FaultyCall::FileLock:
      g_realLock = g_systemCalls.LockFileEx;
      g_systemCalls.LockFileEx = &FaultyLock;
      break;
    // NameLookup replaces two calls: getaddrinfo and the DNS-name form of GetComputerNameExW.
    case FaultyCall::NameLookup:
      g_realLookup = g_systemCalls.getaddrinfo;
      g_systemCalls.getaddrinfo = &FaultyLookup;
      g_realDnsName = g_systemCalls.GetComputerNameExW;
      g_systemCalls.GetComputerNameExW = &FaultyDnsName;
      break;
    case FaultyCall::HostName:
      g_realComputerName = g_systemCalls.GetComputerNameExW;
      g_systemCalls.GetComputerNameExW = &FaultyComputerName;
      break;
    case FaultyCall::SocketOpen:
      g_realSocket = g_systemCalls.socket;
      g_systemCalls.socket = &FaultySocket;
      break;
    case FaultyCall::LocalAddress:
      g_realLocalAddress = g_systemCalls.getsockname;
      g_systemCalls.getsockname = &FaultyLocalAddress;
      break;
  }
}

// Writes back what InstallFault saved, so it is only meaningful after InstallFault for the same
// call.
void RemoveFault(FaultyCall call) {
  switch (call) {
    case FaultyCall::FileCreate:
      g_systemCalls.CreateFileW = g_realCreate;
      break;
    case FaultyCall::FileWrite:
      g_systemCalls.WriteFile = g_realWriteFile;
      break;
    case FaultyCall::Rename:
      g_systemCalls.MoveFileExW = g_realMove;
      g_systemCalls.ReplaceFileW = g_realReplace;
      break;
    case FaultyCall::Send:
      g_systemCalls.send = g_realSend;
      break;
    case FaultyCall::Receive:
      g_systemCalls.recv = g_realRecv;
      break;
    case FaultyCall::FileSync:
      g_systemCalls.FlushFileBuffers = g_realFlush;
      break;
    case FaultyCall::FileLock:
      g_systemCalls.LockFileEx = g_realLock;
      break;
    // NameLookup and HostName both restore GetComputerNameExW; with both installed, removing them
    // in the reverse order of installing leaves the real call in place.
    case FaultyCall::NameLookup:
      g_systemCalls.getaddrinfo = g_realLookup;
      g_systemCalls.GetComputerNameExW = g_realDnsName;
      break;
    case FaultyCall::HostName:
      g_systemCalls.GetComputerNameExW = g_realComputerName;
      break;
    case FaultyCall::SocketOpen:
      g_systemCalls.socket = g_realSocket;
      break;
    case FaultyCall::LocalAddress:
      g_systemCalls.getsockname = g_realLocalAddress;
      break;
  }
}

// Maps a socket errno to its Winsock code with the same table that the replacements use.
int SocketErrorOf(int error) { return static_cast<int>(WindowsErrorOf(kSocketErrors, error)); }

}  // namespace test_support
