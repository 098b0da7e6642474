// Tests of the device's inventory id: DIVAVOZ.CFG, the registry and their fallbacks.
#include "enrol/device_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::enrol {

namespace {

// May name either a folder holding DIVAVOZ.CFG or a file of any name, as the source cases show.
constexpr const char* kLocalDirVariable = "CVFW_LOCAL_DIR";
constexpr const char* kRegistryHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr const char* kUniqueIdLine =
    "\"UniqueID\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff\r\n";
// The current key. The legacy key below is read only when this key is absent, not when it lacks
// the value.
constexpr const char* kCommonApi = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]\r\n";
constexpr const char* kLegacyCommonApi =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\Common Api]\r\n";
// The UniqueID bytes formatted in their stored order, upper case, with braces.
constexpr const char* kRegistryGuid = "{00112233-4455-6677-8899-AABBCCDDEEFF}";

using test_support::ScopedEnvironment;

// Lower-case hex of the kGuidBytes bytes, first byte first, with the high nibble before the low
// one. Sixteen bytes of 0x5A give "5a" sixteen times.
std::string Hex(const unsigned char* bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < kGuidBytes; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// ---- ParseGuidText and FormatGuid ----

struct ParseCase {
  const char* name;
  const char* text;
  // 0 for a parse that succeeds, 1 for one that fails.
  int result;
  const char* bytes;  // lower-case hex of the 16 bytes when the result is 0
};

class ParseGuidTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseGuidTextTest, ParsesInStorageOrder) {
  const ParseCase& c = GetParam();
  unsigned char bytes[kGuidBytes];
  // Pre-filling with 0x5A lets a failed parse be shown to leave every byte as it was.
  std::memset(bytes, 0x5A, sizeof bytes);
  ASSERT_EQ(ParseGuidText(bytes, c.text), c.result) << c.text;
  if (c.result == 0) {
    EXPECT_EQ(Hex(bytes), c.bytes);
  } else {
    EXPECT_EQ(Hex(bytes), "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a")
        << "a failed parse must leave the output alone";
  }
}

// Ascending bytes, so any byte the parse moves out of place would show in the hex.
constexpr const char* kSequence = "00112233445566778899aabbccddeeff";

// Braces, a leading bracket, leading blanks and dashes anywhere are accepted in either case, and
// digits after the sixteenth byte are ignored. Only the first 39 characters are read: 6 dashes and
// 32 digits (38) parse, but with 8 dashes only 31 digits fall within the limit. A blank inside, a
// second brace, a non-hex letter or too few digits fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseGuidTextTest,
    ::testing::Values(
        ParseCase{"Dashed", "00112233-4455-6677-8899-AABBCCDDEEFF", 0, kSequence},
        ParseCase{"BracesLowerCase", "{00112233-4455-6677-8899-aabbccddeeff}", 0, kSequence},
        ParseCase{"BlanksAndBracket", " \t[00112233445566778899AABBCCDDEEFF]", 0, kSequence},
        ParseCase{"DashesAnywhere", "0-0112233445566778899AABBCCDDEE-FF", 0, kSequence},
        ParseCase{"DigitsAfterTheSixteenthByteIgnored", "00112233445566778899AABBCCDDEEFF123", 0,
                  kSequence},
        ParseCase{"ThirtyEightCharacters", "------00112233445566778899AABBCCDDEEFF", 0, kSequence},
        ParseCase{"OnlyThirtyNineCharactersAreTaken", "--------00112233445566778899AABBCCDDEEFF", 1,
                  nullptr},
        ParseCase{"ThirtyOneDigits", "0011223-4455-6677-8899-AABBCCDDEEFF", 1, nullptr},
        ParseCase{"ThirtyTwoDigitsCutByALetter", "00112233-4455-6677-8899-AABBCCDDEEGF", 1,
                  nullptr},
        ParseCase{"TwoBraces", "{{00112233-4455-6677-8899-AABBCCDDEEFF}", 1, nullptr},
        ParseCase{"BlankInside", "00112233 4455-6677-8899-AABBCCDDEEFF", 1, nullptr},
        ParseCase{"Empty", "", 1, nullptr}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(FormatGuidTest, WritesStorageOrderUpperCaseWithDashes) {
  const unsigned char sequence[kGuidBytes] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const unsigned char mixed[kGuidBytes] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x0A, 0x0B,
                                           0xF0, 0x0F, 0x10, 0x20, 0x30, 0x40, 0x50, 0x6c};
  const std::pair<const unsigned char*, const char*> cases[] = {
      {sequence, "00112233-4455-6677-8899-AABBCCDDEEFF"},
      {mixed, "DEADBEEF-0102-0A0B-F00F-10203040506C"},
  };
  for (const auto& [bytes, expected] : cases) {
    // Pre-filled with 'x' so a missing terminator would make the string comparison fail.
    char text[kGuidTextSize + 4];
    std::memset(text, 'x', sizeof text);
    FormatGuid(bytes, text);
    EXPECT_STREQ(text, expected);
    unsigned char parsed[kGuidBytes];
    // The formatted text must parse back to the same bytes, so the two functions agree on byte
    // order.
    ASSERT_EQ(ParseGuidText(parsed, text), 0);
    EXPECT_EQ(std::memcmp(parsed, bytes, kGuidBytes), 0) << expected;
  }
}

// ---- ReadDeviceIdValue ----

struct ValueCase {
  const char* name;
  const char* content;
  // Size of the output buffer passed in, terminator included.
  unsigned size;
  int result;
  const char* value;
};

class ReadDeviceIdValueTest : public ::testing::TestWithParam<ValueCase> {
 protected:
  test_support::FakeMachine machine_;
};

TEST_P(ReadDeviceIdValueTest, TakesTheValueOfTheFirstDeviceIdLine) {
  const ValueCase& c = GetParam();
  machine_.WriteFile("cfg/DIVAVOZ.CFG", c.content);
  char out[300];
  std::strcpy(out, "untouched");
  ASSERT_EQ(ReadDeviceIdValue(out, c.size, machine_.Path("cfg/DIVAVOZ.CFG").c_str()), c.result);
  // On failure the buffer must keep its earlier text.
  EXPECT_STREQ(out, c.result == 0 ? c.value : "untouched");
}

// "Device ID" is matched case-sensitively anywhere in a line. Blanks, at most one '=', and more
// blanks are skipped, and trailing blanks and line ends are cut. A line with an empty value is
// skipped for the next one. The value is cut to size minus one, so size 5 gives {012. Size 0
// fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDeviceIdValueTest,
    ::testing::Values(
        ValueCase{"BracesKeptEvenWhenNotAGuid", "[Scan]\r\nDevice ID={not-a-guid}\r\n", 256, 0,
                  "{not-a-guid}"},
        ValueCase{"BlanksAroundTheEqualsSign", "Device ID \t= \t{A B}  \t\r\n", 256, 0, "{A B}"},
        ValueCase{"NoEqualsSign", "Device ID {X}\n", 256, 0, "{X}"},
        ValueCase{"OnlyOneEqualsSignSkipped", "Device ID==x\n", 256, 0, "=x"},
        ValueCase{"MarkerAnywhereInTheLine", "Old Device ID: 7\n", 256, 0, ": 7"},
        ValueCase{"EmptyValueSkipped", "Device ID=\r\nDevice ID = {second}\r\n", 256, 0,
                  "{second}"},
        ValueCase{"LastLineWithoutLineEnd", "x=1\nDevice ID={last}", 256, 0, "{last}"},
        ValueCase{"CutToTheBuffer", "Device ID={0123456789}\n", 5, 0, "{012"},
        ValueCase{"LowerCaseNotFound", "device id={x}\nDEVICE ID={y}\n", 256, 1, nullptr},
        ValueCase{"NoDeviceIdLine", "Name=PC\n", 256, 1, nullptr},
        ValueCase{"OnlyEmptyValues", "Device ID =  \r\nDevice ID\n", 256, 1, nullptr},
        ValueCase{"EmptyFile", "", 256, 1, nullptr},
        ValueCase{"NoRoomForAnything", "Device ID={x}\n", 0, 1, nullptr}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(ReadDeviceIdValueMissingFileTest, Fails) {
  test_support::FakeMachine machine;
  char out[64] = "untouched";
  // A missing file fails like one without a Device ID line and leaves the buffer alone.
  EXPECT_EQ(ReadDeviceIdValue(out, sizeof out, machine.Path("DIVAVOZ.CFG").c_str()), 1);
  EXPECT_STREQ(out, "untouched");
}

// ---- GetInventoryId and GetDeviceGuid: the sources in order ----

struct SourceCase {
  const char* name;
  const char* rootFile;   // DIVAVOZ.CFG at the machine root, or null
  const char* localFile;  // relative path of a file for CVFW_LOCAL_DIR, or null
  const char* localFileText;
  const char* localDir;  // CVFW_LOCAL_DIR relative to the root, or null for unset
  // No .reg file, a header only, or UniqueID under the current or the legacy key.
  enum Registry { kNoRegistryFile, kEmptyRegistry, kCurrentKey, kLegacyKey } registry;
  unsigned size;
  int result;
  const char* id;
};

class InventoryIdTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(InventoryIdTest, TakesTheFirstSourceThatAnswers) {
  const SourceCase& c = GetParam();
  test_support::FakeMachine machine;
  if (c.rootFile != nullptr) machine.WriteFile("DIVAVOZ.CFG", c.rootFile);
  if (c.localFile != nullptr) machine.WriteFile(c.localFile, c.localFileText);
  // The registry text is built from the header and one key with its UniqueID line, unless the case
  // wants no file or an empty registry.
  if (c.registry != SourceCase::kNoRegistryFile) {
    std::string registry = kRegistryHeader;
    if (c.registry != SourceCase::kEmptyRegistry)
      registry +=
          std::string(c.registry == SourceCase::kCurrentKey ? kCommonApi : kLegacyCommonApi) +
          kUniqueIdLine;
    machine.WriteRegistry(registry);
  }
  // The path is resolved inside the fake root, and a null entry leaves the variable unset.
  const std::string localDir = c.localDir != nullptr ? machine.Path(c.localDir) : "";
  ScopedEnvironment variable(kLocalDirVariable, c.localDir != nullptr ? localDir.c_str() : nullptr);

  char out[300];
  std::strcpy(out, "untouched");
  ASSERT_EQ(GetInventoryId(out, c.size), c.result);
  EXPECT_STREQ(out, c.result == 0 ? c.id : "untouched");
}

// The order of sources is the root DIVAVOZ.CFG, then what CVFW_LOCAL_DIR names, then the registry.
// A file whose only Device ID line is empty falls through to the next source. A file value is cut
// to fit, so size 6 gives {0123, but the registry answer needs 40 bytes and fails at 39.
INSTANTIATE_TEST_SUITE_P(
    Table, InventoryIdTest,
    ::testing::Values(
        SourceCase{"RootFileFirst", "Device ID={root}\r\n", "local/DIVAVOZ.CFG",
                   "Device ID={local}\r\n", "local", SourceCase::kCurrentKey, 256, 0, "{root}"},
        SourceCase{"LocalFolderWhenTheRootFileHasNoValue", "Device ID=\r\n", "local/DIVAVOZ.CFG",
                   "Device ID={local}\r\n", "local", SourceCase::kCurrentKey, 256, 0, "{local}"},
        SourceCase{"LocalFolderWithTrailingSlash", nullptr, "local/DIVAVOZ.CFG",
                   "Device ID={local}\r\n", "local/", SourceCase::kCurrentKey, 256, 0, "{local}"},
        SourceCase{"LocalVariableNamingTheFile", nullptr, "local/copy-of-DIVAVOZ.CFG",
                   "Device ID={named}\r\n", "local/copy-of-DIVAVOZ.CFG", SourceCase::kCurrentKey,
                   256, 0, "{named}"},
        SourceCase{"RegistryWhenNoFileAnswers", nullptr, "local/other.cfg",
                   "Device ID={unused}\r\n", "local", SourceCase::kCurrentKey, 256, 0,
                   kRegistryGuid},
        SourceCase{"RegistryLegacyKey", nullptr, nullptr, nullptr, nullptr, SourceCase::kLegacyKey,
                   40, 0, kRegistryGuid},
        SourceCase{"RegistryNeedsFortyBytes", nullptr, nullptr, nullptr, nullptr,
                   SourceCase::kCurrentKey, 39, 1, nullptr},
        SourceCase{"FileValueFitsSmallBuffer", "Device ID={0123456789}\r\n", nullptr, nullptr,
                   nullptr, SourceCase::kCurrentKey, 6, 0, "{0123"},
        SourceCase{"NothingAnywhere", nullptr, nullptr, nullptr, "local",
                   SourceCase::kEmptyRegistry, 256, 1, nullptr},
        SourceCase{"NoRegistryFile", nullptr, nullptr, nullptr, nullptr,
                   SourceCase::kNoRegistryFile, 256, 1, nullptr}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// GetDeviceGuid differs from GetInventoryId: a file named by CVFW_LOCAL_DIR replaces the root
// file, and a GUID from a file is taken before the registry.
TEST(DeviceGuidTest, FileGuidBeforeRegistryAndLocalFolderBeforeRoot) {
  test_support::FakeMachine machine;
  machine.WriteRegistry(std::string(kRegistryHeader) + kCommonApi + kUniqueIdLine);
  unsigned char bytes[kGuidBytes];
  char text[kGuidTextSize];

  ScopedEnvironment unset(kLocalDirVariable, nullptr);
  // Gives both the bytes and the formatted text when both buffers are passed.
  ASSERT_EQ(GetDeviceGuid(bytes, text), 0);
  EXPECT_STREQ(text, "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(Hex(bytes), kSequence);

  // A "Device ID" line whose braces do not hold a GUID is skipped; the next one counts.
  machine.WriteFile(
      "DIVAVOZ.CFG",
      "Device ID={nonsense}\r\nDevice ID = {deadbeef-0102-0a0b-f00f-10203040506c}\r\n");
  // A null byte buffer is allowed. A file GUID given in lower case comes back in upper case.
  ASSERT_EQ(GetDeviceGuid(nullptr, text), 0);
  EXPECT_STREQ(text, "DEADBEEF-0102-0A0B-F00F-10203040506C");

  // With the variable set, its file replaces the root's.
  machine.WriteFile("local/DIVAVOZ.CFG", "Device ID={FFEEDDCC-BBAA-9988-7766-554433221100}\n");
  ScopedEnvironment local(kLocalDirVariable, machine.Path("local").c_str());
  // A null text buffer is allowed when only the bytes are wanted.
  ASSERT_EQ(GetDeviceGuid(bytes, nullptr), 0);
  EXPECT_EQ(Hex(bytes), "ffeeddccbbaa99887766554433221100");
}

TEST(DeviceGuidTest, RegistryValueMustHoldSixteenBytes) {
  // A UniqueID of 8 bytes and one of 17 bytes both fail, so exactly 16 bytes are accepted.
  const std::string cases[] = {
      std::string(kCommonApi) + "\"UniqueID\"=hex:00,11,22,33,44,55,66,77\r\n",
      std::string(kCommonApi) +
          "\"UniqueID\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00\r\n",
      // The first key is there without the value: the legacy key is not consulted.
      std::string(kCommonApi) + "\"Other\"=dword:00000001\r\n" + kLegacyCommonApi + kUniqueIdLine,
  };
  for (const std::string& registry : cases) {
    // A new machine per case, so no registry text carries over from the case before.
    test_support::FakeMachine machine;
    ScopedEnvironment unset(kLocalDirVariable, nullptr);
    machine.WriteRegistry(kRegistryHeader + registry);
    char text[kGuidTextSize] = "untouched";
    EXPECT_EQ(GetDeviceGuid(nullptr, text), 1) << registry;
    // A failure leaves the text buffer untouched.
    EXPECT_STREQ(text, "untouched");
  }
}

}  // namespace

}  // namespace gw::enrol
