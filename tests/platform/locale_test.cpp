// The user's language from the locale variables, and thread-only locale switches.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/scoped_environment.h"
#include "support/this_system.h"

namespace gw::platform {

namespace {

using test_support::ScopedEnvironment;

// LC_ALL, then the first entry of LANGUAGE (as gettext programs read it), then
// LC_MESSAGES, then LANG.
TEST(UserLanguageId, TakesTheFirstSetVariableAndMapsItsLanguage) {
  struct Case {
    const char* lcAll;
    const char* language;
    const char* lcMessages;
    const char* lang;
    bool found;
    unsigned short langId;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", true, 0x0407},
      {"fr_FR.UTF-8", nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", true, 0x040C},
      {"", nullptr, "ja_JP.eucJP", "de_DE", true, 0x0411},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", true, 0x0804},
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", true, 0x0404},
      {nullptr, nullptr, nullptr, "pt_BR.UTF-8", true, 0x0416},
      {nullptr, nullptr, nullptr, "pt_PT.UTF-8", true, 0x0816},
      {nullptr, nullptr, nullptr, "de", true, 0x0407},
      {nullptr, nullptr, nullptr, "dex_DE", true, 0x0409},  // not the language "de"
      {nullptr, nullptr, nullptr, "C", true, 0x0409},
      {nullptr, nullptr, nullptr, "POSIX", true, 0x0409},
      {nullptr, nullptr, nullptr, nullptr, false, 0x0409},
      // LANGUAGE: after LC_ALL, before LC_MESSAGES and LANG; its first entry counts.
      {nullptr, "de_DE:fr", "ja_JP.UTF-8", "fr_FR.UTF-8", true, 0x0407},
      {nullptr, "ja", nullptr, nullptr, true, 0x0411},
      {"fr_FR.UTF-8", "de", nullptr, nullptr, true, 0x040C},
      {nullptr, "", nullptr, "de_DE.UTF-8", true, 0x0407},
      {nullptr, ":de", nullptr, "ja_JP.UTF-8", true, 0x0411},  // an empty first entry
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.language ? c.language : "-") + " / " +
                             (c.lang ? c.lang : "(none)");
    ScopedEnvironment all("LC_ALL", c.lcAll);
    ScopedEnvironment language("LANGUAGE", c.language);
    ScopedEnvironment messages("LC_MESSAGES", c.lcMessages);
    ScopedEnvironment lang("LANG", c.lang);
    unsigned short langId = 0;
    // Windows has the user interface language when no variable is set.
    EXPECT_EQ(platform::UserLanguageId(langId), c.found || test_support::RunsOnWindows())
        << name;
    EXPECT_EQ(langId, c.langId) << name;
  }
}

TEST(ThreadLocale, SwitchesOnlyTheCallingThreadAndBack) {
  const std::string before = platform::ThreadNumericConventions().decimalPoint;
  {
    platform::ThreadLocale german("deu");
    ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 is not installed (scripts/install-deps.sh)";
    EXPECT_EQ(platform::ThreadNumericConventions().decimalPoint, ",");
    EXPECT_EQ(platform::ThreadNumericConventions().thousandsSeparator, ".");
    std::string other;
    std::thread([&other] { other = platform::ThreadNumericConventions().decimalPoint; }).join();
    EXPECT_EQ(other, before);
  }
  EXPECT_EQ(platform::ThreadNumericConventions().decimalPoint, before);
  platform::ThreadLocale unknown("xyz");
  EXPECT_FALSE(unknown.Active());
  EXPECT_EQ(platform::ThreadNumericConventions().decimalPoint, before);
}

}  // namespace

}  // namespace gw::platform
