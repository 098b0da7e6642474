// Appending a section to a request or key file on Linux: a full disk and a late error of
// the close, faked through the system-call table.
#include "enrol/inventory_sections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::enrol {
namespace {

TEST(AppendSectionTextTest, FailsWhenTheBytesCannotBeWritten) {
  test_support::FakeMachine machine;
  const std::string path = machine.Path("broker.csr");
  // A full disk takes the open and refuses the bytes.
  platform::SystemCallOverride diskFull(platform::g_systemCalls.write,
                                        [](int, const void*, size_t) -> ssize_t {
                                          errno = ENOSPC;
                                          return -1;
                                        });
  EXPECT_EQ(AppendSectionText(path.c_str(), "[CA]\r\n"), 1);
}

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
