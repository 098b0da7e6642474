// Tests of the facts about the program and the machine on Linux: the link
// /proc/self/exe, gethostname and getaddrinfo, faked through the system-call table.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// The fake link is 18 bytes with no NUL. ExecutablePath adds the terminator itself, so it needs a
// size of at least 19. With 18 it fails and still leaves an empty string.
TEST(ExecutablePath, MustFitTheBuffer) {
  SystemCallOverride link(g_systemCalls.readlink, [](const char*, char* out, size_t) -> ssize_t {
    std::memcpy(out, "/opt/gw/gatewright", 18);  // readlink adds no NUL
    return 18;
  });
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_TRUE(ExecutablePath(buffer, 19));
  EXPECT_STREQ(buffer, "/opt/gw/gatewright");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(ExecutablePath(buffer, 18));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(ExecutablePath(nullptr, 19));
}

TEST(ExecutablePath, CutOrFailedLinkIsFalse) {
  char buffer[8192];
  {
    // A link that fills readlink's whole buffer may have been cut.
    SystemCallOverride full(g_systemCalls.readlink,
                            [](const char*, char* out, size_t size) -> ssize_t {
                              std::memset(out, 'a', size);
                              return static_cast<ssize_t>(size);
                            });
    // readlink reports exactly the size it was given, so the path is treated as possibly cut and
    // refused.
    EXPECT_FALSE(ExecutablePath(buffer, sizeof buffer));
  }
  // A readlink that fails with -1 and ENOENT makes ExecutablePath false as well.
  SystemCallOverride failing(g_systemCalls.readlink, [](const char*, char*, size_t) -> ssize_t {
    errno = ENOENT;
    return -1;
  });
  EXPECT_FALSE(ExecutablePath(buffer, sizeof buffer));
}

// The host name the fake gethostname reports.
const char* g_host = "";
// Behaves like gethostname when the name and its NUL do not fit in size: it returns -1 and copies
// nothing.
int FakeHostName(char* name, size_t size) {
  if (std::strlen(g_host) >= size) return -1;
  std::strcpy(name, g_host);
  return 0;
}

// The name is cut at its first dot. A leading dot or an empty host leaves nothing, which counts as
// failure, and so does a failing gethostname.
TEST(ComputerName, CutAtTheFirstDot) {
  SystemCallOverride host(g_systemCalls.gethostname, &FakeHostName);
  struct Case {
    const char* host;
    bool ok;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{"gw01.example.test", true, "gw01"},
                                         {"plain", true, "plain"},
                                         {".leading", false, ""},
                                         {"", false, ""}}) {
    SCOPED_TRACE(c.host);
    g_host = c.host;
    std::string name;
    EXPECT_EQ(ComputerName(name), c.ok);
    if (c.ok) {
      EXPECT_EQ(name, c.name);
    }
  }
  SystemCallOverride failing(g_systemCalls.gethostname, [](char*, size_t) {
    errno = EFAULT;
    return -1;
  });
  std::string name;
  EXPECT_FALSE(ComputerName(name));
}

// State shared by FakeResolve and the tests: the single answer handed out, the buffer its
// canonical name points at, the node and flags asked for, and the number of freeaddrinfo calls.
struct addrinfo g_answer;
char g_canonical[64];
std::string g_askedNode;
int g_askedFlags;
int g_freed;

// Each call clears g_answer and points it at g_canonical, so a test controls the canonical name
// only through g_canonical.
int FakeResolve(const char* node, const char*, const struct addrinfo* hints,
                struct addrinfo** result) {
  g_askedNode = node;
  g_askedFlags = hints->ai_flags;
  g_answer = {};
  g_answer.ai_canonname = g_canonical;
  *result = &g_answer;
  return 0;
}

// The host name from gethostname is looked up with AI_CANONNAME, and the canonical name is
// returned. The answer is freed once per call, also on the failing second call.
TEST(FullyQualifiedName, TheCanonicalNameOfTheHost) {
  g_host = "gw01";
  std::strcpy(g_canonical, "gw01.corp.example.test");
  g_freed = 0;
  SystemCallOverride host(g_systemCalls.gethostname, &FakeHostName);
  SystemCallOverride resolve(g_systemCalls.getaddrinfo, &FakeResolve);
  SystemCallOverride release(g_systemCalls.freeaddrinfo, [](struct addrinfo*) { ++g_freed; });
  std::string name;
  ASSERT_TRUE(FullyQualifiedName(name));
  EXPECT_EQ(name, "gw01.corp.example.test");
  EXPECT_EQ(g_askedNode, "gw01");
  EXPECT_TRUE(g_askedFlags & AI_CANONNAME);
  EXPECT_EQ(g_freed, 1);

  // An empty canonical name counts as no name, so the second call is false.
  g_canonical[0] = '\0';
  EXPECT_FALSE(FullyQualifiedName(name));
  EXPECT_EQ(g_freed, 2);
}

TEST(FullyQualifiedName, UnresolvedHostIsFalse) {
  g_host = "gw01";
  SystemCallOverride host(g_systemCalls.gethostname, &FakeHostName);
  SystemCallOverride resolve(g_systemCalls.getaddrinfo,
                             [](const char*, const char*, const struct addrinfo*,
                                struct addrinfo**) { return EAI_NONAME; });
  // When getaddrinfo fails, the out string must keep its old value.
  std::string name = "unchanged";
  EXPECT_FALSE(FullyQualifiedName(name));
  EXPECT_EQ(name, "unchanged");
}

}  // namespace
}  // namespace gw::platform
