// The process-wide system-call table, filled with the real calls.
#include "platform/win32/system_calls.h"

namespace gw::platform {

// Not constinit: the addresses of DLL imports are known only when the loader has bound
// them, so the table is filled by a constructor that runs before the program's own.
SystemCalls g_systemCalls __attribute__((init_priority(101)));

}  // namespace gw::platform
