// The calls SystemCallFaults fails on Linux (the table in system_call_faults.h), with
// errno set to the fault's error.
#include <climits>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unix/system_calls.h"
#include "support/fault_plan.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Each one is saved only when its fault is installed, and RemoveFault puts it back.
decltype(g_systemCalls.open) g_realOpen;
decltype(g_systemCalls.write) g_realWrite;
decltype(g_systemCalls.rename) g_realRename;
decltype(g_systemCalls.send) g_realSend;
decltype(g_systemCalls.recv) g_realRecv;
decltype(g_systemCalls.fsync) g_realSync;
decltype(g_systemCalls.flock) g_realLock;
decltype(g_systemCalls.getaddrinfo) g_realLookup;
decltype(g_systemCalls.socket) g_realSocket;
decltype(g_systemCalls.gethostname) g_realHostName;
decltype(g_systemCalls.getsockname) g_realLocalAddress;

// The handle Judge is given for calls that have no descriptor: open, rename, lookups, host name
// and socket creation.
constexpr std::uintptr_t kNoHandle = static_cast<std::uintptr_t>(-1);

std::uintptr_t HandleOf(int fd) { return static_cast<std::uintptr_t>(fd); }

template <typename Real>
ssize_t Transfer(Real real, FaultyCall call, int fd, std::size_t count) {
  switch (Judge(call, HandleOf(fd))) {
    case Verdict::Pass:
      return real(count);
    case Verdict::Half:
      return real(count > 1 ? count / 2 : count);
    case Verdict::Fail:
      break;
  }
  errno = PlannedError(call);
  return -1;
}

int FaultyOpen(const char* path, int flags, mode_t mode) {
  // Only opens with O_CREAT are judged. The path filter comes before Judge, so opens of other
  // files are neither counted nor failed.
  if ((flags & O_CREAT) == 0 || !CountsPath(FaultyCall::FileCreate, [=] { return path; }) ||
      Judge(FaultyCall::FileCreate, kNoHandle) == Verdict::Pass) {
    return g_realOpen(path, flags, mode);
  }
  errno = PlannedError(FaultyCall::FileCreate);
  return -1;
}

// The path of the file open on `fd`.
std::string PathOf(int fd) {
  char path[PATH_MAX] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink does not terminate its text, so its length is used, and one byte stays spare. The
  // result is empty when the link cannot be read, for example for a closed descriptor.
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

ssize_t FaultyWrite(int fd, const void* bytes, size_t count) {
  // CountsPath asks for the path only when the fault names an ending, so an unfiltered plan costs
  // no readlink. Writes to other files pass through uncounted.
  if (!CountsPath(FaultyCall::FileWrite, [=] { return PathOf(fd); })) {
    return g_realWrite(fd, bytes, count);
  }
  return Transfer([=](size_t n) { return g_realWrite(fd, bytes, n); }, FaultyCall::FileWrite, fd,
                  count);
}

// Sends are judged on every call, with no path filter. Half sends the first half of the bytes.
ssize_t FaultySend(int fd, const void* bytes, size_t count, int flags) {
  return Transfer([=](size_t n) { return g_realSend(fd, bytes, n, flags); }, FaultyCall::Send,
                  fd, count);
}

// Half asks for at most half of the buffer, so the caller sees a short read.
ssize_t FaultyRecv(int fd, void* bytes, size_t count, int flags) {
  return Transfer([=](size_t n) { return g_realRecv(fd, bytes, n, flags); }, FaultyCall::Receive,
                  fd, count);
}

int FaultyRename(const char* from, const char* to) {
  // The filter is matched against the source path, not the target.
  if (!CountsPath(FaultyCall::Rename, [=] { return from; }) ||
      Judge(FaultyCall::Rename, kNoHandle) == Verdict::Pass) {
    return g_realRename(from, to);
  }
  errno = PlannedError(FaultyCall::Rename);
  return -1;
}

int FaultySync(int fd) {
  // Only Pass reaches the real call, so a Half verdict fails here just like Fail.
  if (Judge(FaultyCall::FileSync, HandleOf(fd)) == Verdict::Pass) return g_realSync(fd);
  errno = PlannedError(FaultyCall::FileSync);
  return -1;
}

int FaultyLock(int fd, int operation) {
  // As with fsync, Half and Fail both fail the lock.
  if (Judge(FaultyCall::FileLock, HandleOf(fd)) == Verdict::Pass) return g_realLock(fd, operation);
  errno = PlannedError(FaultyCall::FileLock);
  return -1;
}

int FaultyLookup(const char* node, const char* service, const addrinfo* hints,
                 addrinfo** found) {
  if (Judge(FaultyCall::NameLookup, kNoHandle) == Verdict::Pass) {
    return g_realLookup(node, service, hints, found);
  }
  // getaddrinfo reports failure by its return value, not errno. A failed lookup therefore always
  // gives EAI_NONAME, and PlannedError is not used.
  return EAI_NONAME;
}

int FaultyHostName(char* name, size_t size) {
  // Half fails here too. The caller's buffer is left untouched on failure.
  if (Judge(FaultyCall::HostName, kNoHandle) == Verdict::Pass) return g_realHostName(name, size);
  errno = PlannedError(FaultyCall::HostName);
  return -1;
}

int FaultySocket(int domain, int type, int protocol) {
  if (Judge(FaultyCall::SocketOpen, kNoHandle) == Verdict::Pass) {
    return g_realSocket(domain, type, protocol);
  }
  errno = PlannedError(FaultyCall::SocketOpen);
  return -1;
}

int FaultyLocalAddress(int fd, sockaddr* address, socklen_t* length) {
  // Judged by descriptor, so a plan can single out one socket.
  if (Judge(FaultyCall::LocalAddress, HandleOf(fd)) == Verdict::Pass) {
    return g_realLocalAddress(fd, address, length);
  }
  errno = PlannedError(FaultyCall::LocalAddress);
  return -1;
}

}  // namespace

void InstallFault(FaultyCall call) {
  // The saved pointer is whatever the table holds now. A replacement already in place, such as
  // another helper's, stays beneath this one and is called on Pass.
  switch (call) {
    case FaultyCall::FileCreate:
      g_realOpen = g_systemCalls.open;
      g_systemCalls.open = &FaultyOpen;
      break;
    case FaultyCall::FileWrite:
      g_realWrite = g_systemCalls.write;
      g_systemCalls.write = &FaultyWrite;
      break;
    case FaultyCall::Rename:
      g_realRename = g_systemCalls.rename;
      g_systemCalls.rename = &FaultyRename;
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
      g_realSync = g_systemCalls.fsync;
      g_systemCalls.fsync = &FaultySync;
      break;
    case FaultyCall::FileLock:
      g_realLock = g_systemCalls.flock;
      g_systemCalls.flock = &FaultyLock;
      break;
    case FaultyCall::NameLookup:
      g_realLookup = g_systemCalls.getaddrinfo;
      g_systemCalls.getaddrinfo = &FaultyLookup;
      break;
    case FaultyCall::HostName:
      g_realHostName = g_systemCalls.gethostname;
      g_systemCalls.gethostname = &FaultyHostName;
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

void RemoveFault(FaultyCall call) {
  // Puts back the pointer saved by InstallFault. Faults and other replacements of the same call
  // therefore have to come out in the reverse order of going in.
  switch (call) {
    case FaultyCall::FileCreate:
      g_systemCalls.open = g_realOpen;
      break;
    case FaultyCall::FileWrite:
      g_systemCalls.write = g_realWrite;
      break;
    case FaultyCall::Rename:
      g_systemCalls.rename = g_realRename;
      break;
    case FaultyCall::Send:
      g_systemCalls.send = g_realSend;
      break;
    case FaultyCall::Receive:
      g_systemCalls.recv = g_realRecv;
      break;
    case FaultyCall::FileSync:
      g_systemCalls.fsync = g_realSync;
      break;
    case FaultyCall::FileLock:
      g_systemCalls.flock = g_realLock;
      break;
    case FaultyCall::NameLookup:
      g_systemCalls.getaddrinfo = g_realLookup;
      break;
    case FaultyCall::HostName:
      g_systemCalls.gethostname = g_realHostName;
      break;
    case FaultyCall::SocketOpen:
      g_systemCalls.socket = g_realSocket;
      break;
    case FaultyCall::LocalAddress:
      g_systemCalls.getsockname = g_realLocalAddress;
      break;
  }
}

// Linux socket calls already report errno values, so the error passes through unchanged.
int SocketErrorOf(int error) { return error; }

}  // namespace test_support
