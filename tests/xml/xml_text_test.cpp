// Tests of XML escaping and unescaping.
#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "xml/xml_text.h"

namespace gw::xml {

namespace {

struct EncodeCase {
  const char* input;
  unsigned flags;
  const char* expected;
};

class XmlEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(XmlEncodeTest, EscapesEachByteAsItsModeSays) {
  const EncodeCase& c = GetParam();
  std::string out = "left over";
  EXPECT_EQ(XmlEncode(out, c.input, c.flags), 0);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEncodeTest,
    testing::Values(
        EncodeCase{"plain text", 1, "plain text"},
        EncodeCase{"", 1, ""},
        EncodeCase{"a<b>&\"'", 1, "a&lt;b&gt;&amp;&quot;&apos;"},
        EncodeCase{"a<b>&\"'", 0, "a&lt;b&gt;&amp;&quot;&apos;"},
        EncodeCase{"x\r\ny\rz", 1, "x\ny\nz"},
        EncodeCase{"x\r\ny\rz", 0, "x&#xA;y&#xA;z"},
        EncodeCase{"\r\r\n\n", 1, "\n\n\n"},
        EncodeCase{"t\tl\n", 1, "t\tl\n"},
        EncodeCase{"t\tl\n", 0, "t&#x9;l&#xA;"},
        EncodeCase{"\x01\x0b\x1f", 1, "&#x01;&#x0B;&#x1F;"},
        EncodeCase{"\x01\x0b\x1f", 0, "&#x01;&#x0B;&#x1F;"},
        EncodeCase{"caf\xC3\xA9", 1, "caf\xC3\xA9"},
        EncodeCase{"caf\xC3\xA9", 2, "caf&#xC3;&#xA9;"},
        EncodeCase{"caf\xC3\xA9\n", 3, "caf&#xC3;&#xA9;\n"},
        EncodeCase{"\x7f~", 0, "\x7f~"}),
    test_support::CaseNameOf<&EncodeCase::input>());

struct DecodeCase {
  const char* input;
  int result;
  const char* expected;
};

class XmlDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(XmlDecodeTest, ResolvesReferencesOrStopsAtTheFaultyOne) {
  const DecodeCase& c = GetParam();
  std::string out = "left over";
  EXPECT_EQ(XmlDecode(out, c.input), c.result) << c.input;
  EXPECT_EQ(out, c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDecodeTest,
    testing::Values(
        DecodeCase{"no references", 0, "no references"},
        DecodeCase{"&lt;&gt;&amp;&apos;&quot;", 0, "<>&'\""},
        DecodeCase{"&#65;&#x41;&#x4a;&#x4A;", 0, "AAJJ"},
        DecodeCase{"&#255;x", 0, "\xFFx"},
        DecodeCase{"&#x0x41;", 0, "A"},  // strtol reads an optional 0x prefix in base 16
        DecodeCase{"&# 65;&#+66;", 0, "AB"},
        DecodeCase{"a&#X41;b", 1, "a"},   // upper-case X is not a hex marker
        DecodeCase{"a&nbsp;b", 1, "a"},   // only the five entities are known
        DecodeCase{"a&LT;b", 1, "a"},     // entity names are case-sensitive
        DecodeCase{"ab&#300;c", 1, "ab"},
        DecodeCase{"ab&#256;c", 1, "ab"},
        DecodeCase{"ab&#-1;c", 1, "ab"},
        DecodeCase{"ab&#65", 1, "ab"},    // no ';' after the digits
        DecodeCase{"ab&", 1, "ab"},
        DecodeCase{"&#99999999999999999999;", 1, ""}),
    test_support::CaseNameOf<&DecodeCase::input>());

// The table above cannot hold an expected NUL through const char*; check it apart.
TEST(XmlDecodeTest, ReferenceToZeroGivesANulByte) {
  std::string out;
  EXPECT_EQ(XmlDecode(out, "&#0;x&#;"), 0);
  EXPECT_EQ(out, std::string("\0x\0", 3));
}

// A reference at the very end of a view must not read the bytes behind the view.
TEST(XmlDecodeTest, NumberStopsAtTheEndOfTheInput) {
  const std::string text = "&#6" "5;";
  std::string out;
  EXPECT_EQ(XmlDecode(out, std::string_view(text).substr(0, 3)), 1);
  EXPECT_EQ(out, "");
}

struct WideCase {
  std::string input;
  std::u16string expected;
};

class Utf8ToWideTest : public testing::TestWithParam<WideCase> {};

TEST_P(Utf8ToWideTest, ConvertsSequencesAndKeepsStrayBytes) {
  std::u16string out = u"left over";
  EXPECT_EQ(Utf8ToWide(out, GetParam().input), 0);
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWideTest,
    testing::Values(
        WideCase{"abc", u"abc"},
        WideCase{"\xC3\xA9", u"\u00E9"},
        WideCase{"\xE9", u"\u00E9"},                    // a lone lead byte stays as it is
        WideCase{"\xE9t\xC3", u"\u00E9t\u00C3"},        // lead bytes without continuation
        WideCase{"\xE2\x82\xAC", u"\u20AC"},
        WideCase{"\xF0\x9F\x98\x80", u"\U0001F600"},    // a surrogate pair
        WideCase{"\xF0\x9F\x98", u"\u00F0\u009F\u0098"},  // cut short: byte by byte
        WideCase{"\x80z", u"\u0080z"},                  // a stray continuation byte
        WideCase{"\xC0\x80", std::u16string(1, u'\0')},  // overlong forms are not rejected
        WideCase{"\xF7\xBF\xBF\xBF", u"\uFFFD"}),
    test_support::CaseNameOf<&WideCase::input>());      // beyond Unicode

}  // namespace

namespace {

struct CharacterDataCase {
  std::string input;
  bool allowed;
};

class IsXmlCharacterDataTest : public testing::TestWithParam<CharacterDataCase> {};

TEST_P(IsXmlCharacterDataTest, AllowsWhatXmlReadersAccept) {
  EXPECT_EQ(IsXmlCharacterData(GetParam().input), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsXmlCharacterDataTest,
    testing::Values(
        CharacterDataCase{"", true},
        CharacterDataCase{"gw.example.test:8080 <&>\"'", true},
        CharacterDataCase{"tab\tline\ncr\r\x7F", true},
        CharacterDataCase{"B\xC3\xBCro \xE5\x8F\xB0 \xF0\x9F\x98\x80 \xEF\xBF\xBD", true},
        CharacterDataCase{"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last code point
        CharacterDataCase{"a\x01", false},                 // a control character
        CharacterDataCase{std::string("a\0b", 3), false},
        CharacterDataCase{"\x1F", false},
        CharacterDataCase{"\xC3", false},                  // cut short
        CharacterDataCase{"\xE5\x8F", false},
        CharacterDataCase{"\xC3z", false},                 // no continuation byte
        CharacterDataCase{"\x80", false},                  // a stray continuation byte
        CharacterDataCase{"\xFF", false},
        CharacterDataCase{"\xC0\xAF", false},              // overlong "/"
        CharacterDataCase{"\xE0\x80\xAF", false},
        CharacterDataCase{"\xED\xA0\x80", false},          // a surrogate
        CharacterDataCase{"\xEF\xBF\xBE", false},          // U+FFFE
        CharacterDataCase{"\xEF\xBF\xBF", false},          // U+FFFF
        CharacterDataCase{"\xF4\x90\x80\x80", false}),
    test_support::CaseNameOf<&CharacterDataCase::input>());    // beyond U+10FFFF

}  // namespace

}  // namespace gw::xml
