// Another machine name on Linux: gethostname.
#include "support/machine_name.h"

#include <cstdio>
#include <utility>

#include "platform/unix/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

decltype(g_systemCalls.gethostname) g_realHostName;
// The name that the replacement hands out, set before the replacement goes in.
std::string g_name;

int NamedHost(char* name, size_t size) {
  // snprintf cuts the name to size - 1 characters and terminates it, yet success is still
  // reported. For example, size 4 with "pc-0042" gives "pc-".
  std::snprintf(name, size, "%s", g_name.c_str());
  return 0;
}

}  // namespace

MachineName::MachineName(std::string name) {
  g_name = std::move(name);
  g_realHostName = g_systemCalls.gethostname;
  g_systemCalls.gethostname = &NamedHost;
}

MachineName::~MachineName() { g_systemCalls.gethostname = g_realHostName; }

}  // namespace test_support
