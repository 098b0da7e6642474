// Template expansion: one row per reference type and failure, nesting and its limits.
#include "diagnostics/template_expansion.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/message_catalog.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::diagnostics {

namespace {

class Expansion : public ::testing::Test {
 protected:
  Expansion() {
    std::string entries =
        "<string id='t.a'>A&lt;&amp;&gt;</string>"
        "<string id='t.b'>B</string>"
        "<alert id='t.alert' name='Alert name'/>"
        "<string id='t.nest'>[%p%]</string>"
        "<string id='t.state.on'>is on %p%</string>"
        "<string id='t.self'>x%t.self:embedded%</string>"
        "<string id='t.bad'>%p</string>";
    // Nine levels, each embedding the next eight times: within the nesting limit, but
    // far beyond any sensible amount of text.
    for (int level = 1; level <= 9; ++level) {
      std::string list;
      // Eight copies of the next level's identifier, comma-joined: level 1 gives "t.l2,t.l2,…"
      // eight times.
      for (int i = 0; i < 8; ++i) list += (i ? "," : "") + ("t.l" + std::to_string(level + 1));
      // Fully expanded, t.l1 would hold 8^9 = 134,217,728 copies of "leaf", which is why its row
      // expects -1 although nine levels are within the nesting limit.
      entries += "<string id='t.l" + std::to_string(level) + "'>%" + list + ":embedded%</string>";
    }
    entries += "<string id='t.l10'>leaf</string>";
    Write("enu-t.strings.xml", entries);
    Write("enu-internal.strings.xml", "<string id='internal.state.up'>up</string>");
    catalog_.SetCatalogFolder(machine_.Path("cat"));
    catalog_.SetToolsFolder(machine_.Path("cat"));
    // A reference to p also picks up P: "%p%" gives "1 2" and ":pairs" gives "p=1 P=2". A ":count"
    // with no name counts all seven parameters.
    for (const auto& [name, value] : {std::pair{"p", "1"},
                                      {"P", "2"},
                                      {"n", "1234.5"},
                                      {"d", "2026-12-13 03:55:12"},
                                      {"ids", "t.a,t.b"},
                                      {"s", "on"},
                                      {"u", "up"}}) {
      catalog_.AddParameter(name, value);
    }
  }
  void Write(const std::string& file, const std::string& entries) {
    machine_.WriteFile("cat/" + file, "<identifiers>" + entries + "</identifiers>");
  }

  test_support::FakeMachine machine_;
  test_support::ScopedEnvironment zone_{"TZ", "UTC"};
  MessageCatalog catalog_;
};

TEST_F(Expansion, ExpandsEveryTypeOfReference) {
  struct Case {
    const char* text;
    int result;
    const char* out;
  };
  // 0 means everything was found; 1 means a name was missing, and that reference then adds nothing
  // ("a%t.a,t.none:embedded%b" gives "ab" although t.a exists); -1 means a malformed or fatal
  // template. Names and types are trimmed, an argument may sit in brackets, and text between the
  // argument and the closing '%' is ignored.
  const Case cases[] = {
      {"plain 100%% and %", 0, "plain 100% and %"},
      {"%p%", 0, "1 2"},
      {"%p:separator(, )%", 0, "1, 2"},
      {"% p :\tseparator [; ] ignored%", 0, "1; 2"},
      {"<%missing%>", 1, "<>"},
      {"%p:count%/%:count%/%missing:count%", 0, "2/7/0"},
      {"%p:pairs%|%s:pairs{, }%", 0, "p=1 P=2|s=on"},
      {"%missing:pairs%", 1, ""},
      {"%n:number%", 0, "1,234.5"},
      {"%missing:number%", 1, ""},
      {"%d:date<%Y-%m-%d>%", 0, "2026-12-13"},
      {"%missing:date%", 1, ""},
      {"%t.a,t.alert:embedded(; )%", 0, "A<&>; Alert name"},
      {"(%t.a,t.b:embedded(xmlencoded,; )%)", 0, "(A&lt;&amp;&gt;; B)"},
      {"%t.a:embedded(xmlencoded)%!", 0, "A&lt;&amp;&gt;!"},
      {"%t.nest:embedded%", 0, "[1 2]"},
      {"%t.a,t.b:embedded%", 0, "A<&> B"},  // no argument: joined by a space
      {"%ids:indirect%", 0, "A<&> B"},
      {"a%t.a,t.none:embedded%b", 1, "ab"},
      {"%ids:indirect(/)%", 0, "A<&>/B"},
      {"%missing:indirect%", 1, ""},
      {"%s:state(t.state)%", 0, "is on 1 2"},
      {"%u:enum%", 0, "up"},
      {"%s:state(t.nostate)%", 1, ""},
      {"%x:execute(../evil)%", 1, ""},
      {"%p:whatever%", 0, ""},
      {"%p", -1, ""},
      {"%p:date(%Y", -1, ""},
      {"%p:date(%Y)", -1, ""},
      {"%p:date", -1, ""},
      {"%t.bad:embedded%", -1, ""},
      {"%t.self:embedded%", -1, ""},
      {"%t.l1:embedded%", -1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    const int result = ExpandTemplate(catalog_, c.text, out);
    EXPECT_EQ(result, c.result) << c.text;
    // Output is compared only when the expansion did not fail.
    if (result >= 0) {
      EXPECT_EQ(out, c.out) << c.text;
    }
  }
}

TEST_F(Expansion, NestsAtMostTenLevels) {
  // Ten nested levels expand; the eleventh is fatal.
  std::string entries;
  // Each level writes its own number and then embeds the next level, up to d.l11, which ends with
  // "end".
  for (int level = 1; level <= 10; ++level) {
    entries += "<string id='d.l" + std::to_string(level) + "'>" + std::to_string(level) + "%d.l" +
               std::to_string(level + 1) + ":embedded%</string>";
  }
  Write("enu-d.strings.xml", entries + "<string id='d.l11'>end</string>");
  std::string out;
  // Starting at d.l2, the reference reaches d.l11 in ten levels and gives "2345678910end";
  // starting at d.l1 needs eleven levels.
  EXPECT_EQ(ExpandTemplate(catalog_, "%d.l2:embedded%", out), 0);
  EXPECT_EQ(out, "2345678910end");
  EXPECT_EQ(ExpandTemplate(catalog_, "%d.l1:embedded%", out), -1);
}

TEST(ParseReference, SplitsNameTypeAndArgument) {
  struct Case {
    const char* text;  // the reference after its opening '%'
    std::size_t end;
    const char* name;
    const char* type;
    const char* argument;
    ReferenceKind kind = ReferenceKind::Unknown;
  };
  const Case cases[] = {
      {"name%rest", 5, "name", "", "", ReferenceKind::Value},
      {" a.b,c :\v type ( x ) junk%", 26, "a.b,c", "type", " x "},
      {"n:t[%)%]%", 9, "n", "t", "%)%"},
      {"n:t<>%", 6, "n", "t", ""},
      {"n: NumBer %", 11, "n", "NumBer", "", ReferenceKind::Number},
      {"n:Separator(; )%", 16, "n", "Separator", "; ", ReferenceKind::Value},
      {"n:ENUM(x.y)%", 12, "n", "ENUM", "x.y", ReferenceKind::State},
      {"n:embedded %", 12, "n", "embedded", "", ReferenceKind::Embedded},
      {"n:dates%", 8, "n", "dates", "", ReferenceKind::Unknown},
      {"n", std::string::npos, "", "", ""},
      {"n:t", std::string::npos, "", "", ""},
      {"n:t(x", std::string::npos, "", "", ""},
      {"n:t(x)", std::string::npos, "", "", ""},
  };
  for (const Case& c : cases) {
    TemplateReference reference;
    // The returned index is just past the closing '%': "name%rest" gives 5. Type words are matched
    // without regard to case (NumBer, ENUM), no type means Value, and unknown words such as
    // "dates" or "type" stay Unknown.
    EXPECT_EQ(ParseReference(c.text, 0, reference), c.end) << c.text;
    // Rows with npos lack a closing '%' or an argument's closing bracket, so their fields are not
    // checked.
    if (c.end == std::string::npos) continue;
    EXPECT_EQ(reference.name, c.name) << c.text;
    EXPECT_EQ(reference.type, c.type) << c.text;
    // An argument keeps its inner spaces and any '%' inside its brackets, as "[%)%]" yields "%)%".
    EXPECT_EQ(reference.argument, c.argument) << c.text;
    EXPECT_EQ(reference.kind, c.kind) << c.text;
  }
}

TEST(StripXmlEncodedPrefix, RemovesTheWordAndOneComma) {
  for (const auto& [in, stripped, out] : {std::tuple{"xmlencoded,; ", true, "; "},
                                          {"xmlencoded", true, ""},
                                          {"xmlencoded,,", true, ","},
                                          {" xmlencoded", false, " xmlencoded"},
                                          {"", false, ""}}) {
    std::string argument = in;
    // The word is removed only at the very start, along with at most one comma: "xmlencoded,,"
    // keeps ",", and a leading space leaves the text unchanged.
    EXPECT_EQ(StripXmlEncodedPrefix(argument), stripped) << in;
    EXPECT_EQ(argument, out) << in;
  }
}

}  // namespace

}  // namespace gw::diagnostics
