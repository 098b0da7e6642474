// How the key maker finds the machine's fully qualified name on Linux: the host name
// looked up in the resolver. Windows asks the system for the DNS name and looks nothing up.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstdio>
#include <string>
#include <vector>

#include "enrol/key_maker.h"
#include "platform/unix/system_calls.h"

namespace gw::enrol {

namespace {

using platform::g_systemCalls;
using platform::SystemCallOverride;

// Looked-up host names as the resolver was asked for them.
std::vector<std::string> g_lookedUp;

int RecordLookUp(const char* node, const char*, const struct addrinfo*, struct addrinfo**) {
  g_lookedUp.push_back(node != nullptr ? node : "<null>");
  return EAI_NONAME;
}

TEST(MakeRequestTest, HostNameIsLookedUpUpToItsFirstWhiteSpace) {
  SystemCallOverride hostName(g_systemCalls.gethostname, [](char* name, size_t size) {
    std::snprintf(name, size, "%s", "pc-0042\tand more text");
    return 0;
  });
  SystemCallOverride lookUp(g_systemCalls.getaddrinfo, &RecordLookUp);
  g_lookedUp.clear();
  CMakeKey maker;
  std::string name = "previous";
  EXPECT_EQ(maker.GetFullyQualifiedName(name), 1);
  EXPECT_EQ(name, "");
  EXPECT_EQ(maker.LastError(), "failed to get host by name (FQDN)");
  EXPECT_EQ(g_lookedUp, std::vector<std::string>{"pc-0042"});
}

}  // namespace

}  // namespace gw::enrol
