#include "platform/unix/system_calls.h"

namespace platform {

int OpenWithMode(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int ControlFile(int fd, int command, long argument) { return ::fcntl(fd, command, argument); }

constinit SystemCalls g_systemCalls;

}  // namespace platform
