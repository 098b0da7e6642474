// Makes a chosen call of the platform layer's system-call table fail: the Nth file
// creation, write, rename, sync or lock, socket send or receive, name lookup, the machine's
// name, a new socket or its local address,
// optionally on one socket, one file or one thread only, optionally after a short
// first part (a disk that fills half-way through a write).
//
// The replacement entry is put in the table when the object is made and taken out when it
// goes: make it before any other thread of the test uses the layer (a scripted server's
// thread, say), as the table itself is not locked. What it counts and when it fails are
// atomic, so Arm may be called while other threads use the layer. One object per kind of
// call at a time.
//
// Each system fails its own calls:
//
//   kind          Linux          Windows
//   FileCreate    open that may  CreateFileW that may create (CREATE_NEW, CREATE_ALWAYS,
//                 create         OPEN_ALWAYS)
//   FileWrite     write          WriteFile
//   Rename        rename         MoveFileExW, ReplaceFileW
//   FileSync      fsync          FlushFileBuffers
//   FileLock      flock          LockFileEx
//   Send          send           send
//   Receive       recv           recv
//   NameLookup    getaddrinfo    getaddrinfo, and GetComputerNameExW of the machine's DNS
//                                name (the name is unknown; the error is not used)
//   HostName      gethostname    GetComputerNameExW (the error is not used)
//   SocketOpen    socket         socket
//   LocalAddress  getsockname    getsockname (counted: a test asks whether it is called)
//
// A fault's error is always written as an errno value. On Windows it becomes the matching
// Windows error, here and nowhere else:
//
//   files       ENOSPC ERROR_DISK_FULL, EIO ERROR_WRITE_FAULT, EACCES ERROR_ACCESS_DENIED,
//               ENOENT ERROR_FILE_NOT_FOUND, EEXIST ERROR_FILE_EXISTS, EINVAL
//               ERROR_INVALID_PARAMETER, ENOLCK ERROR_SHARING_BUFFER_EXCEEDED
//   sockets     ECONNRESET WSAECONNRESET, EPIPE WSAECONNABORTED, ECONNREFUSED
//               WSAECONNREFUSED, ETIMEDOUT WSAETIMEDOUT, EMFILE WSAEMFILE, ENOBUFS WSAENOBUFS
//
// The platform layer reports a file error as the errno value again on both systems
// (LastFileError), a socket error as the system's own code (LastSocketError): a test
// that expects a socket error's number writes SocketErrorOf(ECONNRESET). Any other errno
// value fails the test that asks for it on Windows.
#pragma once

#include <cerrno>

#include "platform/native_handle.h"

namespace test_support {

enum class FaultyCall {
  FileCreate,
  FileWrite,
  Rename,
  FileSync,
  FileLock,
  Send,
  Receive,
  NameLookup,
  HostName,
  SocketOpen,
  LocalAddress
};

struct Fault {
  int nth = 0;              // the call that fails, counted from 1 since Arm; 0: none fails
  int error = EIO;          // its errno
  bool halfFirst = false;   // a write or send passes half its bytes; the call after it fails
  bool fromThenOn = false;  // every later call fails too
  // Only calls on this socket count (on Linux a file descriptor too); kNoSocket: every call.
  gw::platform::SocketHandle descriptor = gw::platform::kNoSocket;
  bool armingThreadOnly = false;  // only calls of the thread that armed it count
  // FileCreate, FileWrite, Rename: only files (for Rename the one moved) whose path ends
  // so count; null: every file.
  const char* pathEnding = nullptr;
};

class SystemCallFaults {
 public:
  explicit SystemCallFaults(FaultyCall call, Fault fault = {});
  ~SystemCallFaults();
  SystemCallFaults(const SystemCallFaults&) = delete;
  SystemCallFaults& operator=(const SystemCallFaults&) = delete;

  // Starts counting again with `fault`.
  void Arm(Fault fault);
  // The calls counted since Arm.
  int Calls() const;

 private:
  FaultyCall call_;
};

// The code LastSocketError() reports for a socket failing with the errno value `error`:
// `error` itself on Linux, its Winsock code on Windows (the table above).
int SocketErrorOf(int error);

}  // namespace test_support
