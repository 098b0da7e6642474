// The user's language from the locale variables, and thread-only locale switches.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/scoped_environment.h"

namespace {

using test_support::ScopedEnvironment;

TEST(UserLanguageId, TakesTheFirstSetVariableAndMapsItsLanguage) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool found;
    unsigned short langId;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", true, 0x0407},
      {"fr_FR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", true, 0x040C},
      {"", "ja_JP.eucJP", "de_DE", true, 0x0411},
      {nullptr, nullptr, "zh_CN.UTF-8", true, 0x0804},
      {nullptr, nullptr, "zh_TW.UTF-8", true, 0x0404},
      {nullptr, nullptr, "pt_BR.UTF-8", true, 0x0416},
      {nullptr, nullptr, "pt_PT.UTF-8", true, 0x0816},
      {nullptr, nullptr, "de", true, 0x0407},
      {nullptr, nullptr, "dex_DE", true, 0x0409},  // not the language "de"
      {nullptr, nullptr, "C", true, 0x0409},
      {nullptr, nullptr, "POSIX", true, 0x0409},
      {nullptr, nullptr, nullptr, false, 0x0409},
  };
  for (const Case& c : cases) {
    ScopedEnvironment all("LC_ALL", c.lcAll);
    ScopedEnvironment messages("LC_MESSAGES", c.lcMessages);
    ScopedEnvironment lang("LANG", c.lang);
    unsigned short langId = 0;
    EXPECT_EQ(platform::UserLanguageId(langId), c.found) << (c.lang ? c.lang : "(none)");
    EXPECT_EQ(langId, c.langId) << (c.lang ? c.lang : "(none)");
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
