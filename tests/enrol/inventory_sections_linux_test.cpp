// Appending a section to a request or key file on Linux: a late error of the close (as a
// network file system reports a write it could not make), faked through the system-call
// table.
#include "enrol/inventory_sections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::enrol {
namespace {

TEST(AppendSectionTextTest, FailsWhenTheCloseReportsALateError) {
  test_support::FakeMachine machine;
  const std::string path = machine.Path("broker.csr");
  platform::SystemCallOverride lateFailure(platform::g_systemCalls.close, [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(AppendSectionText(path.c_str(), "[CA]\r\n"), 1);
}

}  // namespace
}  // namespace gw::enrol
