// Language names and patterns to canonical catalog codes; the install language.
#include "diagnostics/catalog_language.h"

#include <gtest/gtest.h>

#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::diagnostics {

namespace {

// Each name maps, ignoring case, to the code of the first group that has a matching pattern. Per
// the case notes, '?' stands for one character and '*' for any rest. A name that matches nothing,
// including the empty string and a bare "*", falls back to enu.
TEST(CanonicalLanguage, TakesTheFirstGroupWithAMatchingPattern) {
  struct Case {
    const char* name;
    const char* code;
  };
  // Order matters: zh_TW and zhh must reach cht before the "zh*" of chs would take them. A name
  // can also fail because its group lacks a pattern, as rux shows.
  const Case cases[] = {
      {"enu", "enu"},
      {"ENU", "enu"},
      {"en", "enu"},
      {"en_GB", "enu"},
      {"English", "enu"},
      {"DEU", "deu"},
      {"de_AT", "deu"},
      {"Deutsch", "deu"},
      {"dea", "deu"},  // "de?"
      {"fr_CA", "fra"},
      {"fran\xE7"
       "ais",
       "fra"},              // the single byte E7
      {"FRANXAIS", "fra"},  // "fran?ais"
      {"fran\xC3\xA7"
       "ais",
       "enu"},  // UTF-8: two bytes, matches no pattern
      {"ja_JP", "jpn"},
      {"jp", "jpn"},
      {"zh_TW", "cht"},
      {"zhh", "cht"},
      {"zh_CN", "chs"},
      {"zhx", "chs"},  // "zh*"
      {"PTG", "ptb"},
      {"pt_BR", "ptb"},
      {"esp", "esp"},
      {"ru_RU", "rus"},
      {"rux", "enu"},  // rus has no "ru?"
      {"it", "ita"},
      {"ko_KR", "kor"},
      {"nil", "nil"},
      {"NLD", "enu"},
      {"", "enu"},
      {"*", "enu"},
  };
  // The name is streamed on failure so that the failing case is identified.
  for (const Case& c : cases) EXPECT_STREQ(CanonicalLanguage(c.name), c.code) << c.name;
}

// LC_ALL is unset because under POSIX it takes precedence over LC_MESSAGES. pt_PT is expected to
// give PTG, which CanonicalLanguage in turn maps to ptb.
TEST(GetInstallLanguage, ComesFromTheLocaleOnceAndIsTraced) {
  test_support::FakeMachine machine;
  test_support::CapturedTrace trace(machine.Path("trace.log"));
  test_support::ScopedEnvironment all("LC_ALL", nullptr);
  test_support::ScopedEnvironment messages("LC_MESSAGES", "pt_PT.UTF-8");
  EXPECT_STREQ(GetInstallLanguage(), "PTG");
  {
    test_support::ScopedEnvironment later("LC_MESSAGES", "de_DE.UTF-8");
    EXPECT_STREQ(GetInstallLanguage(), "PTG");  // decided once per process
  }
  // Exactly one trace line is expected, so the second call neither recomputes the language nor
  // traces it again.
  EXPECT_EQ(trace.Lines(),
            std::vector<std::string>{"Install language lcid: 0x816, primary id: 22, sub id: 2"});
}

}  // namespace

}  // namespace gw::diagnostics
