// Tests of reading registry values as NUL-terminated text.
#include "platform/registry_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/path.h"
#include "support/fake_machine.h"

namespace gw::platform {

namespace {

// One case of the table: the value line written under the test key, the size handed to
// ReadRegistryText, its expected result, and the text the buffer must hold afterwards.
struct TextCase {
  const char* name;
  const char* valueLine;  // the value's line in the key; null: no such value
  unsigned size;
  bool read;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ReadRegistryTextTest : public ::testing::TestWithParam<TextCase> {};

// Every case must leave a NUL-terminated string in the buffer, either the text read or "" on
// failure, and must not write the guard byte at index size. For example, "abc" needs 4 bytes with
// its NUL, so size 4 reads it. With size 3 the read fails instead of cutting the text.
TEST_P(ReadRegistryTextTest, AlwaysTerminatedOrEmpty) {
  const TextCase& c = GetParam();
  test_support::FakeMachine machine;
  std::string registry =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n";
  if (c.valueLine != nullptr) registry += std::string(c.valueLine) + "\n";
  machine.WriteRegistry(registry);

  // The byte at index c.size lies outside the size given, so any write past the limit shows up in
  // the last check.
  std::vector<char> buffer(c.size + 1, '#');  // one guard byte past the size given
  EXPECT_EQ(platform::ReadRegistryText(platform::RegistryHive::LocalMachine, "SOFTWARE\\Test",
                                       "Value", buffer.data(), c.size),
            c.read);
  EXPECT_STREQ(buffer.data(), c.text);
  EXPECT_EQ(buffer[c.size], '#');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRegistryTextTest,
    ::testing::Values(
        TextCase{"Text", "\"Value\"=\"abc\"", platform::kPathSize, true, "abc"},
        TextCase{"TextExactlyFits", "\"Value\"=\"abc\"", 4, true, "abc"},
        TextCase{"TextTooLong", "\"Value\"=\"abc\"", 3, false, ""},
        TextCase{"BinaryTerminatedAfterItsBytes", "\"Value\"=hex:2f,73", platform::kPathSize, true,
                 "/s"},
        TextCase{"BinaryWithoutRoomForTheNul", "\"Value\"=hex:2f,73,72", 3, false, ""},
        TextCase{"BinaryUpToItsFirstNul", "\"Value\"=hex:41,00,42", platform::kPathSize, true, "A"},
        TextCase{"Dword", "\"Value\"=dword:00000041", platform::kPathSize, true, "A"},
        TextCase{"Missing", nullptr, platform::kPathSize, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A null buffer and a zero size are both refused. With size 0 not even a NUL may be written, so
// buffer[0] keeps its '#'.
TEST(ReadRegistryTextTest, RefusesNoBuffer) {
  EXPECT_FALSE(platform::ReadRegistryText(platform::RegistryHive::LocalMachine, "SOFTWARE\\Test",
                                          "Value", nullptr, platform::kPathSize));
  char buffer[1] = {'#'};
  EXPECT_FALSE(platform::ReadRegistryText(platform::RegistryHive::LocalMachine, "SOFTWARE\\Test",
                                          "Value", buffer, 0));
  EXPECT_EQ(buffer[0], '#');
}

}  // namespace

}  // namespace gw::platform
