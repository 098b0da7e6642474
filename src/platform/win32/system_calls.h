// The table of operating-system calls that the Windows platform layer makes.
//
// Every file of src/platform/win32/ calls the system through g_systemCalls instead of
// calling it directly, so that a test can make one call fail (a full disk, a refused
// rename, a reset connection) without touching the real system, as on Linux. Functions
// that only compute (text conversions, inet_addr, reading a security descriptor, freeing
// what the system allocated) are called directly. An entry is
// one line: its signature and the real function as its initial value. Tests replace an
// entry for a scope with SystemCallOverride:
//
//   SystemCallOverride failMove(g_systemCalls.MoveFileExW,
//                               [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
//                                 SetLastError(ERROR_ACCESS_DENIED);
//                                 return FALSE;
//                               });
//
// The table is not locked: override entries only while no other thread of the test uses
// the layer.
#pragma once

// Winsock 2 before windows.h, which would bring the old Winsock 1 header.
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off: windows.h before the headers that use its types.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include "platform/system_call_override.h"

namespace gw::platform {

struct SystemCalls {
  // Files and folders.
  HANDLE(WINAPI* CreateFileW)
  (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE model) = &::CreateFileW;
  BOOL(WINAPI* CloseHandle)(HANDLE handle) = &::CloseHandle;
  BOOL(WINAPI* ReadFile)
  (HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) = &::ReadFile;
  BOOL(WINAPI* WriteFile)
  (HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
   LPOVERLAPPED overlapped) = &::WriteFile;
  BOOL(WINAPI* GetFileInformationByHandle)
  (HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) = &::GetFileInformationByHandle;
  DWORD(WINAPI* GetFileType)(HANDLE file) = &::GetFileType;
  BOOL(WINAPI* SetFilePointerEx)
  (HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
   DWORD method) = &::SetFilePointerEx;
  BOOL(WINAPI* SetEndOfFile)(HANDLE file) = &::SetEndOfFile;
  BOOL(WINAPI* FlushFileBuffers)(HANDLE file) = &::FlushFileBuffers;
  DWORD(WINAPI* GetFileAttributesW)(LPCWSTR path) = &::GetFileAttributesW;
  BOOL(WINAPI* DeleteFileW)(LPCWSTR path) = &::DeleteFileW;
  BOOL(WINAPI* MoveFileExW)(LPCWSTR from, LPCWSTR to, DWORD flags) = &::MoveFileExW;
  BOOL(WINAPI* ReplaceFileW)
  (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
   LPVOID reserved) = &::ReplaceFileW;
  BOOL(WINAPI* CreateDirectoryW)
  (LPCWSTR path, LPSECURITY_ATTRIBUTES security) = &::CreateDirectoryW;
  HANDLE(WINAPI* FindFirstFileW)(LPCWSTR pattern, LPWIN32_FIND_DATAW data) = &::FindFirstFileW;
  BOOL(WINAPI* FindNextFileW)(HANDLE find, LPWIN32_FIND_DATAW data) = &::FindNextFileW;
  BOOL(WINAPI* FindClose)(HANDLE find) = &::FindClose;
  BOOL(WINAPI* SetFileTime)
  (HANDLE file, const FILETIME* created, const FILETIME* accessed,
   const FILETIME* written) = &::SetFileTime;
  BOOL(WINAPI* LockFileEx)
  (HANDLE file, DWORD flags, DWORD reserved, DWORD lowBytes, DWORD highBytes,
   LPOVERLAPPED overlapped) = &::LockFileEx;
  DWORD(WINAPI* GetSecurityInfo)
  (HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
   PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) = &::GetSecurityInfo;
  DWORD(WINAPI* SetSecurityInfo)
  (HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group, PACL dacl,
   PACL sacl) = &::SetSecurityInfo;
  BOOL(WINAPI* ConvertStringSecurityDescriptorToSecurityDescriptorW)
  (LPCWSTR text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
   PULONG size) = &::ConvertStringSecurityDescriptorToSecurityDescriptorW;
  BOOL(WINAPI* CancelIoEx)(HANDLE file, LPOVERLAPPED overlapped) = &::CancelIoEx;

  // Registry.
  LSTATUS(WINAPI* RegOpenKeyExW)
  (HKEY parent, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) = &::RegOpenKeyExW;
  LSTATUS(WINAPI* RegQueryValueExW)
  (HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
   LPDWORD size) = &::RegQueryValueExW;
  LSTATUS(WINAPI* RegCloseKey)(HKEY key) = &::RegCloseKey;

  // Run-time libraries.
  HMODULE(WINAPI* LoadLibraryExW)(LPCWSTR path, HANDLE reserved, DWORD flags) = &::LoadLibraryExW;
  FARPROC(WINAPI* GetProcAddress)(HMODULE module, LPCSTR name) = &::GetProcAddress;
  BOOL(WINAPI* FreeLibrary)(HMODULE module) = &::FreeLibrary;
  DWORD(WINAPI* GetModuleFileNameW)
  (HMODULE module, LPWSTR buffer, DWORD size) = &::GetModuleFileNameW;

  // Processes (tools run for the message catalog).
  BOOL(WINAPI* CreatePipe)
  (PHANDLE read, PHANDLE write, LPSECURITY_ATTRIBUTES security, DWORD size) = &::CreatePipe;
  BOOL(WINAPI* CreateProcessW)
  (LPCWSTR program, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process, LPSECURITY_ATTRIBUTES thread,
   BOOL inherit, DWORD flags, LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
   LPPROCESS_INFORMATION info) = &::CreateProcessW;
  BOOL(WINAPI* PeekNamedPipe)
  (HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available,
   LPDWORD leftThisMessage) = &::PeekNamedPipe;
  DWORD(WINAPI* WaitForSingleObject)(HANDLE object, DWORD milliseconds) = &::WaitForSingleObject;
  BOOL(WINAPI* TerminateJobObject)(HANDLE job, UINT exitCode) = &::TerminateJobObject;
  HANDLE(WINAPI* CreateJobObjectW)
  (LPSECURITY_ATTRIBUTES security, LPCWSTR name) = &::CreateJobObjectW;
  BOOL(WINAPI* SetInformationJobObject)
  (HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID info, DWORD size) = &::SetInformationJobObject;
  BOOL(WINAPI* AssignProcessToJobObject)(HANDLE job, HANDLE process) = &::AssignProcessToJobObject;
  DWORD(WINAPI* ResumeThread)(HANDLE thread) = &::ResumeThread;
  BOOL(WINAPI* TerminateProcess)(HANDLE process, UINT exitCode) = &::TerminateProcess;
  BOOL(WINAPI* SetHandleInformation)
  (HANDLE handle, DWORD mask, DWORD flags) = &::SetHandleInformation;

  // Environment, machine and names.
  DWORD(WINAPI* GetEnvironmentVariableW)
  (LPCWSTR name, LPWSTR buffer, DWORD size) = &::GetEnvironmentVariableW;
  BOOL(WINAPI* SetEnvironmentVariableW)(LPCWSTR name, LPCWSTR value) = &::SetEnvironmentVariableW;
  BOOL(WINAPI* GetComputerNameExW)
  (COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) = &::GetComputerNameExW;
  LANGID(WINAPI* GetUserDefaultUILanguage)() = &::GetUserDefaultUILanguage;
  UINT(WINAPI* GetWindowsDirectoryW)(LPWSTR buffer, UINT size) = &::GetWindowsDirectoryW;
  DWORD(WINAPI* GetLogicalDriveStringsW)(DWORD size, LPWSTR buffer) = &::GetLogicalDriveStringsW;
  UINT(WINAPI* GetDriveTypeW)(LPCWSTR root) = &::GetDriveTypeW;
  int(WINAPI* GetLocaleInfoEx)(LPCWSTR locale, LCTYPE what, LPWSTR buffer,
                               int size) = &::GetLocaleInfoEx;

  // Clocks.
  ULONGLONG(WINAPI* GetTickCount64)() = &::GetTickCount64;
  BOOL(WINAPI* QueryPerformanceCounter)(LARGE_INTEGER* count) = &::QueryPerformanceCounter;
  void(WINAPI* GetSystemTimeAsFileTime)(LPFILETIME time) = &::GetSystemTimeAsFileTime;
  void(WINAPI* GetLocalTime)(LPSYSTEMTIME time) = &::GetLocalTime;
  void(WINAPI* Sleep)(DWORD milliseconds) = &::Sleep;

  // Console and stop requests.
  HANDLE(WINAPI* GetStdHandle)(DWORD which) = &::GetStdHandle;
  BOOL(WINAPI* GetConsoleMode)(HANDLE console, LPDWORD mode) = &::GetConsoleMode;
  BOOL(WINAPI* WriteConsoleW)
  (HANDLE console, const VOID* text, DWORD count, LPDWORD written,
   LPVOID reserved) = &::WriteConsoleW;
  HWND(WINAPI* GetConsoleWindow)() = &::GetConsoleWindow;
  DWORD(WINAPI* GetConsoleProcessList)(LPDWORD processes, DWORD count) = &::GetConsoleProcessList;
  BOOL(WINAPI* FreeConsole)() = &::FreeConsole;
  BOOL(WINAPI* SetConsoleCtrlHandler)
  (PHANDLER_ROUTINE handler, BOOL add) = &::SetConsoleCtrlHandler;

  // Message boxes and the desktop.
  HWINSTA(WINAPI* GetProcessWindowStation)() = &::GetProcessWindowStation;
  BOOL(WINAPI* GetUserObjectInformationW)
  (HANDLE object, int what, PVOID info, DWORD size, LPDWORD needed) = &::GetUserObjectInformationW;
  int(WINAPI* MessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = &::MessageBoxW;

  // Sockets (the HTTP client).
  int(WSAAPI* WSAStartup)(WORD version, LPWSADATA data) = &::WSAStartup;
  SOCKET(WSAAPI* socket)(int family, int type, int protocol) = &::socket;
  int(WSAAPI* connect)(SOCKET s, const sockaddr* address, int length) = &::connect;
  int(WSAAPI* send)(SOCKET s, const char* buffer, int length, int flags) = &::send;
  int(WSAAPI* recv)(SOCKET s, char* buffer, int length, int flags) = &::recv;
  int(WSAAPI* WSAPoll)(LPWSAPOLLFD sockets, ULONG count, INT timeoutMs) = &::WSAPoll;
  int(WSAAPI* setsockopt)(SOCKET s, int level, int option, const char* value,
                          int length) = &::setsockopt;
  int(WSAAPI* getsockname)(SOCKET s, sockaddr* address, int* length) = &::getsockname;
  int(WSAAPI* getpeername)(SOCKET s, sockaddr* address, int* length) = &::getpeername;
  INT(WSAAPI* getnameinfo)
  (const SOCKADDR* address, socklen_t length, PCHAR host, DWORD hostSize, PCHAR service,
   DWORD serviceSize, INT flags) = &::getnameinfo;
  int(WSAAPI* ioctlsocket)(SOCKET s, long command, u_long* argument) = &::ioctlsocket;
  int(WSAAPI* shutdown)(SOCKET s, int how) = &::shutdown;
  int(WSAAPI* closesocket)(SOCKET s) = &::closesocket;
  int(WSAAPI* bind)(SOCKET s, const sockaddr* address, int length) = &::bind;
  int(WSAAPI* listen)(SOCKET s, int backlog) = &::listen;
  SOCKET(WSAAPI* accept)(SOCKET s, sockaddr* address, int* length) = &::accept;
  INT(WSAAPI* getaddrinfo)
  (PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* result) = &::getaddrinfo;
  void(WSAAPI* freeaddrinfo)(PADDRINFOA list) = &::freeaddrinfo;
};

// The one table, set to the real calls before any constructor of the program runs.
extern SystemCalls g_systemCalls;

}  // namespace gw::platform
