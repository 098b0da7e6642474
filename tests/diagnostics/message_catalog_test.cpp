// Catalog lookup: the files tried and their order, the language and edition rules, the
// cache, and the event's parameters.
#include "diagnostics/message_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_machine.h"

namespace gw::diagnostics {

namespace {

// Each test gets a fresh machine with an empty "cat" folder and a catalog pointed at it.
class Catalog : public ::testing::Test {
 protected:
  Catalog() {
    machine_.MakeFolder("cat");
    catalog_.SetCatalogFolder(machine_.Path("cat"));  // without its '/': one is added
  }
  // Adds the XML declaration and the identifiers root, so tests supply only the entries.
  void WriteCatalog(const std::string& file, const std::string& entries) {
    machine_.WriteFile("cat/" + file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<identifiers>" +
                                          entries + "</identifiers>\n");
  }
  // GetCatalogString returns 0 when an entry was found. Any other result is shown as "(none)".
  std::string Text(const std::string& id, const std::string& edition = "") {
    std::string text;
    return catalog_.GetCatalogString(id, edition, text) == 0 ? text : "(none)";
  }
  // Turns short names into the full paths CachedFiles is expected to list, by adding the folder
  // and the ".strings.xml" suffix.
  std::vector<std::string> Opened(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names)
      paths.push_back(machine_.Path("cat/" + name + ".strings.xml"));
    return paths;
  }

  test_support::FakeMachine machine_;
  MessageCatalog catalog_;
};

// No catalog file exists, so every lookup fails with 1. CachedFiles then lists every file that was
// tried, in order.
TEST_F(Catalog, TriesTheFilesOfEveryPrefixThenEnglish) {
  struct Case {
    const char* id;
    const char* language;
    std::vector<std::string> files;
  };
  // Identifiers are lower-cased for file names. Prefixes are tried from longest to shortest, first
  // in the language and then in English. The language goes through CanonicalLanguage, so PTG
  // becomes ptb. An unknown language, or English itself, gives a single English pass. An invalid
  // identifier tries no file.
  const Case cases[] = {
      // A four-component identifier has no file of its own.
      {"internal.httpbase.http.connectfailed",
       "DEU",
       {"deu-internal.httpbase.http", "deu-internal.httpbase", "deu-internal",
        "enu-internal.httpbase.http", "enu-internal.httpbase", "enu-internal"}},
      {"Relay.Step.X", "enu", {"enu-relay.step.x", "enu-relay.step", "enu-relay"}},
      {"relay", "PTG", {"ptb-relay", "enu-relay"}},
      {"relay", "NLD", {"enu-relay"}},
      {"bad..id", "enu", {}},
  };
  for (const Case& c : cases) {
    MessageCatalog catalog;
    // Here the folder ends with '/', while the fixture's does not; both must produce the same
    // paths.
    catalog.SetCatalogFolder(machine_.Path("cat/"));
    catalog.SetLanguage(c.language);
    std::string text;
    EXPECT_EQ(catalog.GetCatalogString(c.id, "", text), 1) << c.id;
    EXPECT_EQ(catalog.CachedFiles(), Opened(c.files)) << c.id << " " << c.language;
  }
}

// The first file tried holds only a prefix category, yet the exact string in the later
// enu-internal file wins. So the search goes on past a prefix match, and identifiers compare
// without case. readerror falls back to the longest matching category.
TEST_F(Catalog, AMoreSpecificIdentifierWinsOverAPrefixInAnEarlierFile) {
  WriteCatalog("enu-internal.httpbase.http.strings.xml",
               "<category id='internal.httpbase.http'>prefix</category>");
  WriteCatalog("enu-internal.strings.xml",
               "<string id='INTERNAL.httpbase.http.connectfailed'>full</string>"
               "<category id='internal'>top</category>");
  EXPECT_EQ(Text("internal.httpbase.http.connectfailed"), "full");
  EXPECT_EQ(Text("internal.httpbase.http.readerror"), "prefix");
  EXPECT_EQ(Text("internal.other.thing"), "top");
}

// An identifier missing from the language's file is looked up again in the English file.
TEST_F(Catalog, FallsBackToEnglishForAnIdentifierMissingInTheLanguage) {
  WriteCatalog("deu-relay.strings.xml", "<string id='relay.a'>Deutsch</string>");
  WriteCatalog("enu-relay.strings.xml",
               "<string id='relay.a'>English</string><string id='relay.b'>only English</string>");
  catalog_.SetLanguage("DEU");
  EXPECT_EQ(Text("relay.a"), "Deutsch");
  EXPECT_EQ(Text("relay.b"), "only English");
}

// Each case runs both lookups. Strings and alerts never answer each other's lookups, and an
// element of an unknown kind answers neither.
TEST_F(Catalog, ChoosesTheEntryByLanguageAttributeAndEdition) {
  WriteCatalog("enu-x.strings.xml",
               "<string id='x.lang' language='enu'>marked enu</string>"
               "<string id='x.lang'>unmarked</string>"
               "<string id='x.other' language='fra'>only french</string>"
               "<alert id='x.alert' edition='Pro' name='pro alert'/>"
               "<alert id='x.alert' name='plain alert'><detail>the detail</detail></alert>"
               "<string id='x.str' edition='pro'>strings ignore editions</string>"
               "<alert id='x.noname'/>"
               "<other id='x.kind'>not an entry kind</other>");
  struct Case {
    const char* language;
    const char* id;
    const char* edition;
    const char* text;   // GetCatalogString
    const char* alert;  // GetAlertText's name and detail
  };
  // An entry marked with the current language beats an unmarked one. An entry marked for another
  // language is used only when it is the only one. An alert's edition compares without case. An
  // empty edition takes the unmarked alert, but "home" matches neither alert. Strings ignore
  // editions, and an alert with no name counts as missing.
  const Case cases[] = {
      {"DEU", "x.lang", "", "unmarked", "(none)"},
      {"ENU", "x.lang", "", "marked enu", "(none)"},
      {"DEU", "x.other", "", "only french", "(none)"},
      {"enu", "x.alert", "", "(none)", "plain alert|the detail"},
      {"enu", "x.alert", "PRO", "(none)", "pro alert|"},
      {"enu", "x.alert", "home", "(none)", "(none)"},
      {"enu", "x.str", "home", "strings ignore editions", "(none)"},
      {"enu", "x.noname", "", "(none)", "(none)"},
      {"enu", "x.kind", "", "(none)", "(none)"},
  };
  for (const Case& c : cases) {
    // A new catalog per case keeps one case's cache and language out of the next.
    MessageCatalog catalog;
    catalog.SetCatalogFolder(machine_.Path("cat"));
    catalog.SetLanguage(c.language);
    std::string text, detail, name;
    EXPECT_EQ(catalog.GetCatalogString(c.id, c.edition, text) == 0 ? text : "(none)", c.text)
        << c.id << " " << c.language << " " << c.edition;
    EXPECT_EQ(
        catalog.GetAlertText(c.id, c.edition, detail, name) == 0 ? name + "|" + detail : "(none)",
        c.alert)
        << c.id << " " << c.language << " " << c.edition;
  }
}

// A file without the identifiers root fails. Its empty result is cached, so rewriting the file
// changes nothing until ClearCache. A file that is not well-formed XML fails as well.
TEST_F(Catalog, AFileThatFailsIsTriedOncePerPass) {
  machine_.WriteFile("cat/enu-x.strings.xml", "<?xml version='1.0'?><strings/>");
  EXPECT_EQ(Text("x"), "(none)");
  WriteCatalog("enu-x.strings.xml", "<string id='x'>now there</string>");
  EXPECT_EQ(Text("x"), "(none)");  // reported empty from the cache
  // Two lookups, but the file was opened and cached only once.
  EXPECT_EQ(catalog_.CachedFiles().size(), 1u);
  catalog_.ClearCache();
  EXPECT_EQ(Text("x"), "now there");
  machine_.WriteFile("cat/enu-y.strings.xml", "<identifiers><string id='y'>unclosed");
  EXPECT_EQ(Text("y"), "(none)");
}

// Parameter names compare without case. Duplicates are kept in the order they were added, and
// FindParameter returns the first one. An ALERT_EDITION parameter sets the edition, and
// ResetParameters clears both the parameters and the edition.
TEST_F(Catalog, ParametersKeepTheirOrderAndSetTheEdition) {
  catalog_.AddParameter("Status", "200");
  catalog_.AddParameter("status", "404");
  catalog_.AddParameter("ALERT_EDITION", "pro");
  EXPECT_EQ(catalog_.FindParameter("STATUS")->value, "200");
  EXPECT_EQ(catalog_.FindParameter("missing"), nullptr);
  EXPECT_EQ(catalog_.GetParameters().size(), 3u);
  EXPECT_EQ(catalog_.GetEdition(), "pro");
  catalog_.ResetParameters();
  EXPECT_TRUE(catalog_.GetParameters().empty());
  EXPECT_EQ(catalog_.GetEdition(), "");
}

}  // namespace

}  // namespace gw::diagnostics
