// The process-wide system-call table, filled with the real calls.
#include "platform/unix/system_calls.h"

namespace gw::platform {

int OpenWithMode(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constinit SystemCalls g_systemCalls;

}  // namespace gw::platform
