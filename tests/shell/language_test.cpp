#include "shell/language.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui_language.h"
#include "shell/language_code.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace {

using test_support::CapturedTrace;
using test_support::FakeMachine;
using test_support::ScopedEnvironment;

TEST(LanguageCodeFromLangIdTest, MapsPrimaryLanguageAndTheTwoSublanguageSplits) {
  const struct {
    unsigned short langId;
    const char* code;
  } cases[] = {
      {0x0804, "CHS"}, {0x0404, "CHT"}, {0x0C04, "CHT"}, {0x0405, "CSY"}, {0x0406, "DAN"},
      {0x0407, "DEU"}, {0x0C07, "DEU"}, {0x040A, "ESP"}, {0x0C0A, "ESP"}, {0x040B, "FIN"},
      {0x040C, "FRA"}, {0x040E, "HUN"}, {0x0410, "ITA"}, {0x0411, "JPN"}, {0x0412, "KOR"},
      {0x0413, "NLD"}, {0x0414, "NOR"}, {0x0415, "PLK"}, {0x0816, "PTG"}, {0x0416, "PTB"},
      {0x0419, "RUS"}, {0x041D, "SVE"}, {0x0409, "ENU"}, {0x0809, "ENU"}, {0x0418, "ENU"},
      {0x0000, "ENU"}, {0xFFFF, "ENU"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(LanguageCodeFromLangId(c.langId), c.code) << std::hex << c.langId;
  }
}

TEST(LanguageIdFromLocaleNameTest, MapsLanguageAndTerritory) {
  const struct {
    const char* locale;
    unsigned short langId;
  } cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de", 0x0407},          {"de_AT", 0x0C07},
      {"fr_FR", 0x040C},       {"ja_JP.eucJP", 0x0411}, {"zh_CN.UTF-8", 0x0804},
      {"zh_TW", 0x0404},       {"pt_BR", 0x0416},       {"pt_PT", 0x0816},
      {"pt", 0x0816},          {"C", 0x0409},           {"POSIX", 0x0409},
      {"C.UTF-8", 0x0409},     {"", 0x0409},            {"en_US@euro", 0x0409},
      {"eo", 0},               {"xx_YY.UTF-8", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::LanguageIdFromLocaleName(c.locale), c.langId) << c.locale;
  }
}

struct SettingCase {
  const char* name;
  const char* values;  // lines of the key
  const char* code;    // null: nothing read
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class ReadLanguageSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ReadLanguageSettingTest, ReadsThroughAFourByteBuffer) {
  const SettingCase& c = GetParam();
  FakeMachine machine;
  machine.WriteRegistry(std::string("Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n") +
                        c.values);
  char code[4] = {'#', '#', '#', '#'};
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
  const ScopedEnvironment noMessages("LC_MESSAGES", nullptr);
  const ScopedEnvironment noLang("LANG", nullptr);
  for (const auto& c : cases) {
    const ScopedEnvironment all("LC_ALL", c.locale);
    EXPECT_STREQ(FindSystemLanguageCode(), c.code) << c.locale;
  }
}

TEST(FindSystemLanguageCodeTest, FirstLocaleVariableSetWins) {
  const ScopedEnvironment all("LC_ALL", "");
  const ScopedEnvironment messages("LC_MESSAGES", "fr_FR.UTF-8");
  const ScopedEnvironment lang("LANG", "de_DE.UTF-8");
  EXPECT_STREQ(FindSystemLanguageCode(), "FRA");
}

TEST(FindSystemLanguageCodeTest, UnknownLanguageFallsToTheDefaultLocaleWithATraceLine) {
  FakeMachine machine;
  const CapturedTrace trace(machine.Path("trace.log"));
  const ScopedEnvironment all("LC_ALL", "eo.UTF-8");
  EXPECT_STREQ(FindSystemLanguageCode(), "ENU");
  EXPECT_TRUE(trace.HasLine("System language lcid: 0x409, primary id: 9, sub id: 1"))
      << trace.Text();
}

TEST(FindSystemLanguageCodeTest, KnownLanguageWritesNoTraceLine) {
  FakeMachine machine;
  const CapturedTrace trace(machine.Path("trace.log"));
  const ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
  EXPECT_STREQ(FindSystemLanguageCode(), "DEU");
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
  EXPECT_STREQ(GetLanguageCode(), "DEU");
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n"
      "\"CurrentLanguage\"=\"FRA\"\n");
  EXPECT_STREQ(GetLanguageCode(), "DEU");
  const ScopedEnvironment other("LC_ALL", "fr_FR.UTF-8");
  EXPECT_STREQ(GetSystemLanguageCode(), "JPN");
}

}  // namespace
