// The table of operating-system calls that the Linux platform layer makes.
//
// Every file of src/platform/unix/ calls the system through g_systemCalls instead of
// calling it directly, so that a test can make one call fail (a full disk, a refused
// rename, a host that does not resolve) without touching the real system. An entry is
// one line: its signature, without noexcept so that a test's lambda fits, and the real
// function as its initial value. A new call is added by adding its line here.
//
// Tests replace an entry for a scope with SystemCallOverride:
//
//   SystemCallOverride failRename(g_systemCalls.rename,
//                                 [](const char*, const char*) { errno = EIO; return -1; });
//
// The table is not locked: override entries only while no other thread of the test uses
// the layer.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "platform/system_call_override.h"

namespace gw::platform {

// open is variadic; the table holds a fixed-argument form of it.
int OpenWithMode(const char* path, int flags, mode_t mode);

struct SystemCalls {
  // Files and folders.
  int (*open)(const char* path, int flags, mode_t mode) = &OpenWithMode;
  int (*close)(int fd) = &::close;
  ssize_t (*read)(int fd, void* buffer, size_t count) = &::read;
  ssize_t (*write)(int fd, const void* buffer, size_t count) = &::write;
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset) = &::pread;
  int (*rename)(const char* from, const char* to) = &::rename;
  int (*unlink)(const char* path) = &::unlink;
  int (*ftruncate)(int fd, off_t length) = &::ftruncate;
  int (*stat)(const char* path, struct stat* info) = &::stat;
  int (*lstat)(const char* path, struct stat* info) = &::lstat;
  int (*fstat)(int fd, struct stat* info) = &::fstat;
  int (*fsync)(int fd) = &::fsync;
  int (*mkdir)(const char* path, mode_t mode) = &::mkdir;
  DIR* (*opendir)(const char* path) = &::opendir;
  struct dirent* (*readdir)(DIR* folder) = &::readdir;
  int (*closedir)(DIR* folder) = &::closedir;
  int (*fchmod)(int fd, mode_t mode) = &::fchmod;
  int (*fchown)(int fd, uid_t owner, gid_t group) = &::fchown;
  int (*utimensat)(int folderFd, const char* path, const struct timespec times[2],
                   int flags) = &::utimensat;
  ssize_t (*readlink)(const char* path, char* buffer, size_t size) = &::readlink;
  char* (*realpath)(const char* path, char* resolved) = &::realpath;
  int (*flock)(int fd, int operation) = &::flock;
  int (*access)(const char* path, int mode) = &::access;
  int (*isatty)(int fd) = &::isatty;
  uid_t (*geteuid)() = &::geteuid;

  // Bounded waits for a lock (the lock file): a timer that interrupts a blocking flock.
  int (*sigaction)(int signal, const struct sigaction* action,
                   struct sigaction* previous) = &::sigaction;
  int (*timer_create)(clockid_t clock, struct sigevent* event, timer_t* timer) = &::timer_create;
  int (*timer_settime)(timer_t timer, int flags, const struct itimerspec* value,
                       struct itimerspec* previous) = &::timer_settime;
  int (*timer_delete)(timer_t timer) = &::timer_delete;
  pid_t (*gettid)() = &::gettid;
  // Stop signals (Ctrl-C, SIGTERM) kept away from worker threads.
  int (*pthread_sigmask)(int how, const sigset_t* set, sigset_t* previous) = &::pthread_sigmask;

  // Run-time libraries.
  void* (*dlopen)(const char* path, int flags) = &::dlopen;
  void* (*dlsym)(void* handle, const char* name) = &::dlsym;
  int (*dlclose)(void* handle) = &::dlclose;

  // Processes (tools run for the message catalog).
  int (*pipe2)(int fds[2], int flags) = &::pipe2;
  int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const arguments[],
                     char* const environment[]) = &::posix_spawn;
  pid_t (*waitpid)(pid_t pid, int* status, int options) = &::waitpid;
  int (*waitid)(idtype_t type, id_t id, siginfo_t* info, int options) = &::waitid;
  int (*kill)(pid_t pid, int signal) = &::kill;

  // Environment.
  int (*setenv)(const char* name, const char* value, int overwrite) = &::setenv;
  int (*unsetenv)(const char* name) = &::unsetenv;

  // Machine and names.
  int (*gethostname)(char* name, size_t size) = &::gethostname;
  int (*getaddrinfo)(const char* node, const char* service, const struct addrinfo* hints,
                     struct addrinfo** result) = &::getaddrinfo;
  void (*freeaddrinfo)(struct addrinfo* list) = &::freeaddrinfo;

  // Clocks.
  int (*clock_gettime)(clockid_t clock, struct timespec* time) = &::clock_gettime;
  int (*nanosleep)(const struct timespec* duration, struct timespec* remaining) = &::nanosleep;
  struct tm* (*localtime_r)(const time_t* time, struct tm* result) = &::localtime_r;

  // Sockets (the HTTP client).
  int (*socket)(int domain, int type, int protocol) = &::socket;
  int (*connect)(int fd, const struct sockaddr* address, socklen_t length) = &::connect;
  ssize_t (*send)(int fd, const void* buffer, size_t length, int flags) = &::send;
  ssize_t (*recv)(int fd, void* buffer, size_t length, int flags) = &::recv;
  int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs) = &::poll;
  int (*setsockopt)(int fd, int level, int option, const void* value,
                    socklen_t length) = &::setsockopt;
  int (*getsockopt)(int fd, int level, int option, void* value,
                    socklen_t* length) = &::getsockopt;
  int (*getsockname)(int fd, struct sockaddr* address, socklen_t* length) = &::getsockname;
  int (*getpeername)(int fd, struct sockaddr* address, socklen_t* length) = &::getpeername;
  int (*getnameinfo)(const struct sockaddr* address, socklen_t length, char* host,
                     socklen_t hostSize, char* service, socklen_t serviceSize,
                     int flags) = &::getnameinfo;
  int (*shutdown)(int fd, int how) = &::shutdown;
  int (*bind)(int fd, const struct sockaddr* address, socklen_t length) = &::bind;
  int (*listen)(int fd, int backlog) = &::listen;
  int (*accept4)(int fd, struct sockaddr* address, socklen_t* length, int flags) = &::accept4;
};

// The one table, set to the real calls before any constructor of the program runs.
extern constinit SystemCalls g_systemCalls;

}  // namespace gw::platform
