// Tests of the display language: the system locale, its fallback, and keeping the choice.
#include "shell/language.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/this_system.h"

namespace gw::shell {

namespace {

using test_support::CapturedTrace;
using test_support::FakeMachine;
using test_support::ScopedEnvironment;

// One registry content for the language setting under SOFTWARE\Marlo, and the code the read should
// yield from it.
struct SettingCase {
  const char* name;
  const char* values;  // lines of the key
  const char* code;    // null: nothing read
};

// Lets the test output name a case by its name instead of dumping the struct's bytes.
void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class ReadLanguageSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ReadLanguageSettingTest, ReadsThroughAFourByteBuffer) {
  const SettingCase& c = GetParam();
  FakeMachine machine;
  machine.WriteRegistry(std::string("Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n") +
                        c.values);
  // The buffer is exactly four bytes: a three-letter code and its terminator. It is prefilled with
  // '#' so that a read which wrote nothing, or left the buffer unterminated, fails the string
  // comparison. Longer values such as "DEUTSCH" or "ENU,DEU" do not fit and count as missing, so
  // the read moves on to DefaultLanguages.
  char code[4] = {'#', '#', '#', '#'};
  // The return value tells whether any code was read. When it is false, the buffer's content is
  // not checked at all.
  EXPECT_EQ(ReadLanguageSetting(code), c.code != nullptr);
  if (c.code != nullptr) {
    EXPECT_STREQ(code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLanguageSettingTest,
    ::testing::Values(
        SettingCase{"Current", "\"CurrentLanguage\"=\"DEU\"\n", "DEU"},
        SettingCase{"CurrentBeforeDefault",
                    "\"CurrentLanguage\"=\"DEU\"\n\"DefaultLanguages\"=\"FRA\"\n", "DEU"},
        SettingCase{"DefaultWhenCurrentMissing", "\"DefaultLanguages\"=\"FRA\"\n", "FRA"},
        SettingCase{"TooLongCountsAsMissing",
                    "\"CurrentLanguage\"=\"DEUTSCH\"\n\"DefaultLanguages\"=\"FRA\"\n", "FRA"},
        SettingCase{"BothTooLong",
                    "\"CurrentLanguage\"=\"DEUTSCH\"\n\"DefaultLanguages\"=\"ENU,DEU\"\n",
                    nullptr},
        SettingCase{"UnknownCodeUsedAsItStands", "\"CurrentLanguage\"=\"XYZ\"\n", "XYZ"},
        SettingCase{"EmptyCountsAsMissing", "\"CurrentLanguage\"=\"\"\n", nullptr},
        SettingCase{"None", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindSystemLanguageCodeTest, TakesTheUserInterfaceLanguage) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {{"zh_CN.UTF-8", "CHS"}, {"zh_TW", "CHT"}, {"pt_PT", "PTG"}, {"pt_BR", "PTB"},
               {"en_US", "ENU"},       {"ro_RO", "ENU"}, {"de_DE", "DEU"}, {"C", "ENU"}};
  // LC_MESSAGES and LANG are cleared so that LC_ALL alone decides. Each loop pass sets LC_ALL in
  // its own scope, so the earlier value is back before the next case. An encoding suffix such as
  // ".UTF-8" does not matter, and a language without a code, such as ro_RO or C, gives ENU.
  const ScopedEnvironment noMessages("LC_MESSAGES", nullptr);
  const ScopedEnvironment noLang("LANG", nullptr);
  for (const auto& c : cases) {
    const ScopedEnvironment all("LC_ALL", c.locale);
    EXPECT_STREQ(FindSystemLanguageCode(), c.code) << c.locale;
  }
}

TEST(FindSystemLanguageCodeTest, FirstLocaleVariableSetWins) {
  // An empty LC_ALL counts as unset, so LC_MESSAGES is taken, and it comes before LANG.
  const ScopedEnvironment all("LC_ALL", "");
  const ScopedEnvironment messages("LC_MESSAGES", "fr_FR.UTF-8");
  const ScopedEnvironment lang("LANG", "de_DE.UTF-8");
  EXPECT_STREQ(FindSystemLanguageCode(), "FRA");
}

TEST(FindSystemLanguageCodeTest, NoLocaleFallsToTheDefaultLocaleWithATraceLine) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Windows always names the user interface language, so the system "
                    "locale is never asked";
  }
  FakeMachine machine;
  const CapturedTrace trace(machine.Path("trace.log"));
  const ScopedEnvironment all("LC_ALL", nullptr);
  const ScopedEnvironment messages("LC_MESSAGES", nullptr);
  const ScopedEnvironment lang("LANG", nullptr);
  // The fallback is lcid 0x409. Its low ten bits give primary id 9, and 0x409 >> 10 gives sub id
  // 1.
  EXPECT_STREQ(FindSystemLanguageCode(), "ENU");
  EXPECT_TRUE(trace.HasLine("System language lcid: 0x409, primary id: 9, sub id: 1"))
      << trace.Text();
}

TEST(FindSystemLanguageCodeTest, KnownLanguageWritesNoTraceLine) {
  FakeMachine machine;
  const CapturedTrace trace(machine.Path("trace.log"));
  const ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
  EXPECT_STREQ(FindSystemLanguageCode(), "DEU");
  // A locale whose language maps to a code leaves the trace empty; only the fallback writes a
  // line.
  EXPECT_EQ(trace.Text(), "");
}

// The only test of this program that asks for the process's language.
TEST(GetLanguageCodeTest, DecidedOnceAndKeptForTheProcess) {
  FakeMachine machine;
  const ScopedEnvironment all("LC_ALL", "ja_JP.UTF-8");
  machine.WriteRegistry("Windows Registry Editor Version 5.00\n\n");
  EXPECT_STREQ(GetLanguageCode(), "JPN");  // the system's, until a setting can be read
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n"
      "\"CurrentLanguage\"=\"DEU\"\n");
  // The earlier fallback to the system language was not kept, so this call reads the registry
  // setting that now exists.
  EXPECT_STREQ(GetLanguageCode(), "DEU");
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n"
      "\"CurrentLanguage\"=\"FRA\"\n");
  // Once a setting has been read, it is kept for the process: the changed registry value has no
  // effect.
  EXPECT_STREQ(GetLanguageCode(), "DEU");
  const ScopedEnvironment other("LC_ALL", "fr_FR.UTF-8");
  // The system code was also remembered from the first call, so switching LC_ALL to French still
  // yields JPN.
  EXPECT_STREQ(GetSystemLanguageCode(), "JPN");
}

}  // namespace

}  // namespace gw::shell
