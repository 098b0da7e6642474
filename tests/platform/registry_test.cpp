// Tests of the registry file: its format, encodings, keys and values (the Windows program
// reads it too when given a machine root). A file that cannot be read is faked in
// registry_linux_test.cpp and win32/registry_test.cpp.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using namespace std::string_literals;

// The version 5 header with its blank line; each FormatCase body is appended to it.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// What a read yields: the type and exactly the bytes written into the buffer.
struct Found {
  RegistryType type;
  std::string bytes;
};

// Reads a value with a generous buffer; nullopt when the read fails.
std::optional<Found> Read(RegistryHive hive, const char* key, const char* name) {
  std::vector<char> buffer(4096, '\x7f');
  // size goes in as the buffer's capacity and comes back as the number of bytes the value took.
  unsigned size = static_cast<unsigned>(buffer.size());
  RegistryType type = RegistryType::None;
  // A failed read leaves no result at all, so cases expecting failure use nullopt.
  if (!ReadRegistryValue(hive, key, name, buffer.data(), &size, &type)) return std::nullopt;
  return Found{type, std::string(buffer.data(), size)};
}

// The four bytes of value as they lie in memory, which is how a dword is read back; 42 gives 2a 00
// 00 00 on a little-endian machine.
std::string DwordBytes(std::uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Each case is one registry file (after the version 5 header) and one read from it.
struct FormatCase {
  const char* label;
  std::string body;
  RegistryHive hive;
  const char* key;
  const char* name;
  std::optional<Found> expected;
};

constexpr RegistryHive LM = RegistryHive::LocalMachine;
constexpr RegistryHive CU = RegistryHive::CurrentUser;

// Text values come back with a terminating NUL: Text("x") is the two bytes x and NUL.
std::optional<Found> Text(const std::string& text) {
  return Found{RegistryType::String, text + '\0'};
}

const std::vector<FormatCase>& FormatCases() {
  // Key, value and hive names ignore case, and @ or an empty or null name is the default value. A
  // later value replaces an earlier one, "=-" deletes a value, and [-key] deletes the key and the
  // keys below it but not a sibling whose name merely begins the same. A malformed line loses only
  // its own value; the lines after it still count.
  static const std::vector<FormatCase> cases = {
      {"plain text", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\r\n"
                     "\"CoreServer\"=\"core.example.test\"\r\n",
       LM, "SOFTWARE\\Marlo\\Corvane\\CVWM", "CoreServer", Text("core.example.test")},
      {"quote escapes", "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n"
                        "\"ImagePath\"=\"\\\"/opt/corvane/agent/agentsvc\\\" --service\"\n",
       LM, "SYSTEM\\CurrentControlSet\\Services\\TBX8", "ImagePath",
       Text("\"/opt/corvane/agent/agentsvc\" --service")},
      {"backslash escapes", "[HKEY_LOCAL_MACHINE\\K]\n\"P\"=\"C:\\\\Temp\\\\\"\n", LM, "K", "P",
       Text("C:\\Temp\\")},
      {"empty text", "[HKEY_LOCAL_MACHINE\\K]\n\"E\"=\"\"\n", LM, "K", "E", Text("")},
      {"utf-8 text", "[HKEY_LOCAL_MACHINE\\K]\n\"N\"=\"Stra\xC3\x9F" "e\"\n", LM, "K", "N",
       Text("Stra\xC3\x9F" "e")},
      {"default value by empty name", "[HKEY_LOCAL_MACHINE\\K]\n@=\"dflt\"\n", LM, "K", "",
       Text("dflt")},
      {"default value by null name", "[HKEY_LOCAL_MACHINE\\K]\n@=\"dflt\"\n", LM, "K", nullptr,
       Text("dflt")},
      {"blanks around =", "[HKEY_LOCAL_MACHINE\\K]\n\"A\" = \"b\"\n", LM, "K", "A", Text("b")},
      {"dword", "[HKEY_LOCAL_MACHINE\\K]\n\"N\"=dword:0000002a\n", LM, "K", "N",
       Found{RegistryType::Dword, DwordBytes(42)}},
      {"dword upper-case digits", "[HKEY_LOCAL_MACHINE\\K]\n\"N\"=dword:FFFFFFFF\n", LM, "K",
       "N", Found{RegistryType::Dword, DwordBytes(0xFFFFFFFFu)}},
      {"dword of nine digits", "[HKEY_LOCAL_MACHINE\\K]\n\"N\"=dword:000000001\n", LM, "K",
       "N", std::nullopt},
      {"dword with junk after", "[HKEY_LOCAL_MACHINE\\K]\n\"N\"=dword:1x\n", LM, "K", "N",
       std::nullopt},
      {"binary", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]\n"
                 "\"UniqueID\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff\n",
       LM, "SOFTWARE\\Corvane\\Common Api", "UniqueID",
       Found{RegistryType::Binary,
             "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff"s}},
      {"empty binary", "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:\n", LM, "K", "B",
       Found{RegistryType::Binary, ""}},
      {"binary continued on the next lines",
       "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:00,01,\\\r\n  02,03,\\\n  04\n\"C\"=\"after\"\n", LM,
       "K", "B", Found{RegistryType::Binary, "\x00\x01\x02\x03\x04"s}},
      {"line after a continued one", "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:00,\\\n  01\n\"C\"=\"after\"\n",
       LM, "K", "C", Text("after")},
      {"binary with a bad byte", "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:00,1g\n", LM, "K", "B",
       std::nullopt},
      {"binary with a three-digit byte", "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:100\n", LM, "K",
       "B", std::nullopt},
      {"binary with a trailing comma", "[HKEY_LOCAL_MACHINE\\K]\n\"B\"=hex:00,\n", LM, "K",
       "B", std::nullopt},
      {"expandable text from UTF-16LE",
       "[HKEY_LOCAL_MACHINE\\K]\n\"X\"=hex(2):25,00,50,00,46,00,25,00,2f,00,e9,00,00,00\n",
       LM, "K", "X", Found{RegistryType::ExpandString, "%PF%/\xC3\xA9\0"s}},
      {"expandable text without its NUL",
       "[HKEY_LOCAL_MACHINE\\K]\n\"X\"=hex(2):41,00\n", LM, "K", "X",
       Found{RegistryType::ExpandString, "A\0"s}},
      {"surrogate pair", "[HKEY_LOCAL_MACHINE\\K]\n\"X\"=hex(2):3d,d8,00,de,00,00\n", LM, "K",
       "X", Found{RegistryType::ExpandString, "\xF0\x9F\x98\x80\0"s}},
      {"lone surrogate", "[HKEY_LOCAL_MACHINE\\K]\n\"X\"=hex(2):3d,d8,41,00,00,00\n", LM, "K",
       "X", Found{RegistryType::ExpandString, "\xEF\xBF\xBD" "A\0"s}},
      {"multi-text", "[HKEY_LOCAL_MACHINE\\K]\n\"M\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\n",
       LM, "K", "M", Found{RegistryType::MultiString, "a\0bc\0\0"s}},
      {"multi-text missing its last NUL",
       "[HKEY_LOCAL_MACHINE\\K]\n\"M\"=hex(7):61,00,00,00\n", LM, "K", "M",
       Found{RegistryType::MultiString, "a\0\0"s}},
      {"other hex type keeps its bytes", "[HKEY_LOCAL_MACHINE\\K]\n\"Q\"=hex(b):01,02\n", LM,
       "K", "Q", Found{static_cast<RegistryType>(11), "\x01\x02"s}},
      {"keys ignore case", "[HKEY_LOCAL_MACHINE\\Software\\marlo]\n\"coreserver\"=\"x\"\n", LM,
       "SOFTWARE\\MARLO", "CoreServer", Text("x")},
      {"hive name ignores case", "[hkey_local_machine\\K]\n\"A\"=\"x\"\n", LM, "K", "A",
       Text("x")},
      {"key read with a trailing backslash", "[HKEY_LOCAL_MACHINE\\K\\Sub]\n\"A\"=\"x\"\n", LM,
       "K\\Sub\\", "A", Text("x")},
      {"current user", "[HKEY_CURRENT_USER\\K]\n\"A\"=\"x\"\n", CU, "K", "A", Text("x")},
      {"current user is not local machine", "[HKEY_CURRENT_USER\\K]\n\"A\"=\"x\"\n", LM, "K",
       "A", std::nullopt},
      {"unknown hive", "[HKEY_USERS\\K]\n\"A\"=\"x\"\n", LM, "K", "A", std::nullopt},
      {"value before any key", "\"A\"=\"x\"\n[HKEY_LOCAL_MACHINE\\K]\n", LM, "K", "A",
       std::nullopt},
      {"values stay with their key",
       "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n[HKEY_LOCAL_MACHINE\\L]\n\"B\"=\"2\"\n", LM, "K",
       "B", std::nullopt},
      {"later value wins", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"a\"=\"2\"\n", LM, "K", "A",
       Text("2")},
      {"key opened twice keeps both",
       "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n[HKEY_LOCAL_MACHINE\\L]\n[HKEY_LOCAL_MACHINE\\K]\n"
       "\"B\"=\"2\"\n",
       LM, "K", "A", Text("1")},
      {"value deleted", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"A\"=-\n", LM, "K", "A",
       std::nullopt},
      {"value deleted, then given again",
       "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"A\"=-\n\"A\"=\"3\"\n", LM, "K", "A", Text("3")},
      {"key deleted", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\K]\n", LM,
       "K", "A", std::nullopt},
      {"key deletion takes the keys below",
       "[HKEY_LOCAL_MACHINE\\K\\Sub]\n\"A\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\K]\n", LM, "K\\Sub",
       "A", std::nullopt},
      {"key deletion spares a sibling with a longer name",
       "[HKEY_LOCAL_MACHINE\\KA]\n\"A\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\K]\n", LM, "KA", "A",
       Text("1")},
      {"values after a key deletion go nowhere",
       "[HKEY_LOCAL_MACHINE\\K]\n[-HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n", LM, "K", "A",
       std::nullopt},
      {"comment line", "[HKEY_LOCAL_MACHINE\\K]\n;\"A\"=\"1\"\n", LM, "K", "A", std::nullopt},
      {"comment ending in a backslash does not swallow the next line",
       "[HKEY_LOCAL_MACHINE\\K]\n; note \\\n\"A\"=\"1\"\n", LM, "K", "A", Text("1")},
      {"indented lines", "  [HKEY_LOCAL_MACHINE\\K]  \n\t\"A\"=\"1\"\t\n", LM, "K", "A",
       Text("1")},
      {"unterminated text", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\n", LM, "K", "A", std::nullopt},
      {"unterminated text spares the next line",
       "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\n\"B\"=\"2\"\n", LM, "K", "B", Text("2")},
      {"unknown escape", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"a\\qb\"\n", LM, "K", "A",
       std::nullopt},
      {"junk after the text", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\" x\n", LM, "K", "A",
       std::nullopt},
      {"no equals sign", "[HKEY_LOCAL_MACHINE\\K]\n\"A\" \"1\"\n", LM, "K", "A", std::nullopt},
      {"unknown data kind", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=qword:1\n", LM, "K", "A",
       std::nullopt},
      {"key line without its bracket", "[HKEY_LOCAL_MACHINE\\K\n\"A\"=\"1\"\n", LM, "K", "A",
       std::nullopt},
      {"missing value", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n", LM, "K", "B", std::nullopt},
      {"missing key", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n", LM, "L", "A", std::nullopt},
  };
  return cases;
}

// Each case gets a fresh machine holding only its own file; types and bytes are compared only when
// both sides found a value.
TEST(RegistryFormat, ReadsEachCaseAsExpected) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.label);
    test_support::FakeMachine machine;
    machine.WriteRegistry(kHeader + c.body);
    const std::optional<Found> got = Read(c.hive, c.key, c.name);
    // Presence must match both ways: a value found where a case expects none fails as well.
    EXPECT_EQ(got.has_value(), c.expected.has_value());
    if (got && c.expected) {
      EXPECT_EQ(got->type, c.expected->type);
      EXPECT_EQ(got->bytes, c.expected->bytes);
    }
  }
}

// Only right for ASCII: each character is followed by a zero byte, its UTF-16LE form.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Whole files in various encodings and states; each either yields "CoreServer" = "x" or
// reads as empty.
TEST(RegistryFile, EncodingsAndDamage) {
  // Every case wraps this body; a file that is read must give CoreServer as "x" plus its NUL.
  const std::string body = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\r\n\"CoreServer\"=\"x\"\r\n";
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n" + body;
  struct Case {
    const char* label;
    std::optional<std::string> file;  // nullopt: no file at all
    bool found;
  };
  // The header must be the first line, as "Windows Registry Editor Version 5.00" or "REGEDIT4"; a
  // UTF-8 byte order mark is optional, UTF-16 is read only as little-endian after its mark, and a
  // missing final line end is allowed.
  const std::vector<Case> cases = {
      {"UTF-8 without BOM", v5, true},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + v5, true},
      {"UTF-16LE with BOM", "\xFF\xFE" + Utf16Le(v5), true},
      {"UTF-16LE with LF only", "\xFF\xFE" + Utf16Le("Windows Registry Editor Version 5.00\n" +
                                                     std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n\"CoreServer\"=\"x\"")),
       true},
      {"REGEDIT4 header", "REGEDIT4\n\n" + body, true},
      {"no final line end", v5.substr(0, v5.size() - 2), true},
      {"no file", std::nullopt, false},
      {"empty file", "", false},
      {"header missing", body, false},
      {"other header", "Windows Registry Editor Version 4.00\r\n" + body, false},
      {"header not first", "\r\n" + v5, false},
      {"UTF-16LE without BOM", Utf16Le(v5), false},
      {"UTF-16BE with BOM", "\xFE\xFF" + Utf16Le(v5).substr(1) + '\0', false},
      {"UTF-16LE cut inside the value", "\xFF\xFE" + Utf16Le(v5).substr(0, Utf16Le(v5).size() - 9), false},
      {"garbage", "\x01\x02\xff\xfe\x00\x80garbage\x00\n\n[[[\"\"\"=\\\\\\", false},
  };
  // Dropping the first byte of the little-endian text and adding a zero turns "W\0i\0..." into
  // "\0W\0i...", the big-endian form, which behind its FE FF mark is refused; the cut case drops
  // the last nine bytes, ending the file inside the value's text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::FakeMachine machine;
    // With no file written, the read must fail just as for an empty or broken one.
    if (c.file) machine.WriteRegistry(*c.file);
    const std::optional<Found> got = Read(LM, "SOFTWARE\\Marlo", "CoreServer");
    EXPECT_EQ(got.has_value(), c.found);
    if (got) {
      EXPECT_EQ(got->bytes, "x\0"s);
    }
  }
}

// In a REGEDIT4 file the hex(2) and hex(7) bytes are single-byte text, not UTF-16: 25,41,25,00
// reads as "%A%" and NUL.
TEST(RegistryFile, Regedit4HexTextsAreInTheCodePage) {
  test_support::FakeMachine machine;
  machine.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n"
                        "\"X\"=hex(2):25,41,25,00\n\"M\"=hex(7):61,00,62,00,00\n");
  const std::optional<Found> expandable = Read(LM, "K", "X");
  ASSERT_TRUE(expandable.has_value());
  EXPECT_EQ(expandable->type, RegistryType::ExpandString);
  EXPECT_EQ(expandable->bytes, "%A%\0"s);
  const std::optional<Found> multi = Read(LM, "K", "M");
  ASSERT_TRUE(multi.has_value());
  // Each zero byte ends one text and the last ends the list: a, b, then the empty end.
  EXPECT_EQ(multi->bytes, "a\0b\0\0"s);
}

TEST(RegistryFile, LargerThanTheLimitReadsAsEmpty) {
  test_support::FakeMachine machine;
  const std::string lines = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n";
  // lines + ";" + (4 MiB - lines.size()) x's makes 4194305 bytes, one over the limit, so nothing
  // is found; one x less makes exactly 4 MiB, which is still read.
  machine.WriteRegistry(lines + ";" + std::string(4 * 1024 * 1024 - lines.size(), 'x'));
  EXPECT_FALSE(Read(LM, "K", "A").has_value());
  machine.WriteRegistry(lines + ";" + std::string(4 * 1024 * 1024 - lines.size() - 1, 'x'));
  EXPECT_TRUE(Read(LM, "K", "A").has_value());
}

TEST(RegistryRead, ByteLimitOfTheBuffer) {
  test_support::FakeMachine machine;
  machine.WriteRegistry(std::string(kHeader) +
                        "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"hello\"\n\"D\"=dword:00000007\n");
  char buffer[16];
  RegistryType type = RegistryType::None;

  // "hello" and its NUL fill exactly six bytes.
  std::memset(buffer, '#', sizeof buffer);
  unsigned size = 6;
  ASSERT_TRUE(ReadRegistryValue(LM, "K", "A", buffer, &size, &type));
  EXPECT_EQ(size, 6u);
  // The seventh byte keeps its '#': nothing beyond the value's six bytes is written.
  EXPECT_EQ(std::string(buffer, 7), "hello\0#"s);
  EXPECT_EQ(type, RegistryType::String);

  // One byte short: nothing is written, the size stays.
  std::memset(buffer, '#', sizeof buffer);
  size = 5;
  type = RegistryType::None;
  // Too small a buffer fails without touching the buffer, the size or the type.
  EXPECT_FALSE(ReadRegistryValue(LM, "K", "A", buffer, &size, &type));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(buffer, 6), "######");
  EXPECT_EQ(type, RegistryType::None);

  // A dword needs four bytes; three are refused.
  size = 3;
  EXPECT_FALSE(ReadRegistryValue(LM, "K", "D", buffer, &size, nullptr));
  size = 4;
  EXPECT_TRUE(ReadRegistryValue(LM, "K", "D", buffer, &size, nullptr));

  // A null buffer asks for the size.
  size = 0;
  ASSERT_TRUE(ReadRegistryValue(LM, "K", "A", nullptr, &size, &type));
  EXPECT_EQ(size, 6u);

  // A missing size pointer or a missing key makes the read fail.
  EXPECT_FALSE(ReadRegistryValue(LM, "K", "A", buffer, nullptr, &type));
  EXPECT_FALSE(ReadRegistryValue(LM, nullptr, "A", buffer, &size, &type));
}

// A key exists when the file names it or any key below it, so "SOFTWARE" and the empty key exist
// through the CVWM key; a name that merely begins a key, a key below the deepest one, a deleted
// key with its subkeys, and a key of the other hive do not.
TEST(RegistryKeys, ExistenceFollowsTheFile) {
  test_support::FakeMachine machine;
  machine.WriteRegistry(std::string(kHeader) +
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Sub]\n"
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
                        "[HKEY_CURRENT_USER\\Console]\n");
  struct Case {
    RegistryHive hive;
    const char* key;
    bool exists;
  };
  const std::vector<Case> cases = {
      {LM, "SOFTWARE\\Marlo\\Corvane\\CVWM", true},
      {LM, "software\\marlo\\corvane\\cvwm", true},
      {LM, "SOFTWARE\\Marlo", true},  // above a named key
      {LM, "SOFTWARE", true},
      {LM, "", true},
      {LM, "SOFTWARE\\Marl", false},
      {LM, "SOFTWARE\\Marlo\\Corvane\\CVWM\\Below", false},
      {LM, "SOFTWARE\\Gone", false},
      {LM, "SOFTWARE\\Gone\\Sub", false},
      {LM, "Console", false},
      {CU, "Console", true},
      {CU, "SOFTWARE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(RegistryKeyExists(c.hive, c.key), c.exists);
  }
  EXPECT_FALSE(RegistryKeyExists(LM, nullptr));
}

TEST(RegistryKeys, NoFileHasNoKeys) {
  test_support::FakeMachine machine;
  // Without a registry file even "SOFTWARE" is absent.
  EXPECT_FALSE(RegistryKeyExists(LM, "SOFTWARE"));
}

}  // namespace
}  // namespace gw::platform
