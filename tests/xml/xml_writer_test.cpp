// Tests of writing XML documents and files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "support/case_name.h"
#include "support/fake_machine.h"
#include "support/this_system.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace gw::xml {

namespace {

// EXPECT_EQ is used instead of ASSERT_EQ because gtest's ASSERT macros only work in functions
// returning void; the document pointer is handed to a unique_ptr so each caller owns and deletes
// the whole tree.
std::unique_ptr<CXmlNode> NewDocumentWithOrder() {
  CXmlNode* document = nullptr;
  CXmlNode* broker = nullptr;
  EXPECT_EQ(XmlCreateDocument(&document, "broker", &broker, false), 0u);
  broker->AppendChild(std::make_unique<CXmlNode>(XML_ELEMENT, "order", "1"));
  return std::unique_ptr<CXmlNode>(document);
}

// Serialize replaces the string's content rather than adding to it, which the "left over" start
// checks; depth 0 gives the declaration on its own line, one tab per level and a newline after
// each element, while -1 puts everything on one line with no newlines at all.
TEST(XmlSerializeTest, IndentedAndCompactForms) {
  auto document = NewDocumentWithOrder();
  std::string out = "left over";
  document->Serialize(out, 0, false);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<broker>\n"
            "\t<order>1</order>\n"
            "</broker>\n");
  // The same string is reused, so this also checks that nothing of the indented text remains.
  document->Serialize(out, -1, false);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<broker><order>1</order></broker>");
}

// Names and texts of every short length, and a text longer than the writer's buffer, come
// out whole and in order wherever they fall against the buffer's bounds.
TEST(XmlSerializeTest, PiecesOfEveryLengthComeOutWhole) {
  // The root's attribute uses single quotes so that the expected text can be made by replacing
  // just the nine characters "<r k='v'>" with the double-quoted form the writer produces.
  std::string input = "<r k='v'>";
  for (int n = 0; n < 3000; ++n) {
    // Name lengths cycle through 1..20 and text lengths through 1..37: for n = 25 the name is
    // "zzzzzz" (6 letters) and the text is 26 'v's, so every pairing of lengths lands at many
    // buffer offsets.
    const std::string name(1 + n % 20, static_cast<char>('a' + n % 26));
    input += "<" + name + ">" + std::string(1 + n % 37, 'v') + "</" + name + ">";
    // A single 40000-character text in the middle must come out whole however the buffer is filled
    // around it.
    if (n == 1500) input += "<big>" + std::string(40000, 'x') + "</big>";
  }
  input += "</r>";
  auto document = ParseText(input);
  ASSERT_NE(document, nullptr);
  std::string out;
  document->Serialize(out, -1, false);
  // substr(9) skips exactly the single-quoted start tag, and the rest of the input is already in
  // the writer's form.
  EXPECT_EQ(out, "<r k=\"v\">" + input.substr(9));
}

// One table row: the text to parse, the depth passed to Serialize, and the exact output expected
// with no byte order mark.
struct WriteCase {
  const char* input;
  int depth;
  const char* expected;
};

class XmlWriteTest : public testing::TestWithParam<WriteCase> {};

// Each case is parsed, written at its depth without the mark, and compared byte for byte; a null
// parse result would crash here rather than fail.
TEST_P(XmlWriteTest, WritesTheTreeAsTheRulesSay) {
  auto document = ParseText(GetParam().input);
  std::string out;
  document->Serialize(out, GetParam().depth, false);
  EXPECT_EQ(out, GetParam().expected);
}

// The rows pin the writer's rules: attributes always in double quotes with &quot; inside, empty
// elements self-closed, comments and child elements before an element's text, "]]>" inside a
// section split across two sections, and an element holding text getting no newline after its
// start tag even though its children are still indented. CaseNameOf names each case from its input
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlWriteTest,
    testing::Values(
        WriteCase{"<e a='1' b=\"x&amp;y\"></e>", -1, "<e a=\"1\" b=\"x&amp;y\"/>"},
        WriteCase{"<e a='say \"hi\"'/>", -1, "<e a=\"say &quot;hi&quot;\"/>"},
        WriteCase{"<a>1<b/>2</a>", -1, "<a><b/>12</a>"},  // text after the children
        WriteCase{"<a>x &lt; y<!--c--></a>", -1, "<a><!--c-->x &lt; y</a>"},
        WriteCase{"<a><![CDATA[x]]>]]&gt;y</a>", -1, "<a><![CDATA[x]]]]><![CDATA[>y]]></a>"},
        // Text that would form the end tag of the element or of one around it, or its
        // start tag, is split after its "<"; other "<" stay.
        WriteCase{"<a><![CDATA[<]]>/a></a>", -1, "<a><![CDATA[<]]><![CDATA[/a>]]></a>"},
        WriteCase{"<B><a><![CDATA[x<]]>/b y&lt;a>&lt;ab</a></B>", -1,
                  "<B><a><![CDATA[x<]]><![CDATA[/b y<]]><![CDATA[a><ab]]></a></B>"},
        // A NUL byte cannot be written raw: that text is written escaped instead.
        WriteCase{"<a>&#x;<![CDATA[b]]></a>", -1, "<a>&#x00;b</a>"},
        // A section's text is its decoded value: a faulty reference that leaves it empty
        // leaves no text.
        WriteCase{"<a><![CDATA[]]>&</a>", -1, "<a/>"},
        WriteCase{"<a><![CDATA[]]>&<b/></a>", -1, "<a><b/></a>"},
        WriteCase{"<?pi?><!DOCTYPE a [<!ENTITY e 'x'>]><a/>", -1,
                  "<?pi?><!DOCTYPE a [<!ENTITY e 'x'>]><a/>"},
        WriteCase{"<r><a><b/><c>t</c></a></r>", 0,
                  "<r>\n\t<a>\n\t\t<b/>\n\t\t<c>t</c>\n\t</a>\n</r>\n"},
        WriteCase{"<r>t<a><b/></a></r>", 0, "<r><a>\n\t\t<b/>\n\t</a>t</r>\n"},
        WriteCase{"<r><a><b/></a></r>", 2, "\t\t<r>\n\t\t\t<a>\n\t\t\t\t<b/>\n\t\t\t</a>\n\t\t</r>\n\t"}),
    test_support::CaseNameOf<&WriteCase::input>());

// Text given through SetValue is escaped on writing (<, & and " become entities, the CR of a CR LF
// pair is dropped, an attribute's tab becomes &#x9;), while the parsed "&#65;&amp;" is written as
// it was read rather than as "A&amp;".
TEST(XmlSerializeTest, SetValueIsEscapedAndParsedTextIsKeptAsRead) {
  auto document = ParseText("<r><a>&#65;&amp;</a><b/></r>");
  CXmlNode* b = nullptr;
  ASSERT_EQ(document->FindElement(&b, "r", "b"), 0u);
  b->SetValue("x<y & \"z\"\r\n");
  b->AppendChild(std::make_unique<CXmlNode>(XML_ATTRIBUTE, "t", "1\t2"));
  EXPECT_EQ(Compact(*document),
            "<r><a>&#65;&amp;</a><b t=\"1&#x9;2\">x&lt;y &amp; &quot;z&quot;\n</b></r>");
}

// Attributes are always written before child nodes, whatever the call order; PrependChild puts an
// attribute before the existing attributes and an element before the existing elements, and it
// returns the added node with its parent set.
TEST(XmlSerializeTest, PrependAndAppendPlaceNodesByKind) {
  CXmlNode element(XML_ELEMENT, "e", "");
  element.AppendChild(std::make_unique<CXmlNode>(XML_ELEMENT, "b", ""));
  element.PrependChild(std::make_unique<CXmlNode>(XML_ELEMENT, "a", ""));
  element.AppendChild(std::make_unique<CXmlNode>(XML_COMMENT, "", "c"));
  element.PrependChild(std::make_unique<CXmlNode>(XML_ATTRIBUTE, "y", "2"));
  CXmlNode* x = element.PrependChild(std::make_unique<CXmlNode>(XML_ATTRIBUTE, "x", "1"));
  EXPECT_EQ(x->GetParent(), &element);
  EXPECT_EQ(Compact(element), "<e x=\"1\" y=\"2\"><a/><b/><!--c--></e>");
}

// On a parsed tree, w goes before x, z after y, and the new attribute b after a; giving y its own
// decoded and encoded values back must leave "t<" and its written form "t&lt;" unchanged.
TEST(XmlSerializeTest, ParsedNodesTakeNewNodesAndTextsAfterTheParse) {
  auto document = ParseText("<r a=\"1\"><x/><y>t&lt;</y></r>");
  CXmlNode* r = nullptr;
  ASSERT_EQ(document->FindElement(&r, "r"), 0u);
  r->PrependChild(std::make_unique<CXmlNode>(XML_ELEMENT, "w", ""));
  r->AppendChild(std::make_unique<CXmlNode>(XML_ELEMENT, "z", ""));
  r->AppendChild(std::make_unique<CXmlNode>(XML_ATTRIBUTE, "b", "2"));
  CXmlNode* y = nullptr;
  ASSERT_EQ(r->FindElement(&y, "y"), 0u);
  y->SetValue(y->GetValue());  // a text given back to its own node
  y->SetEncodedValue(y->GetEncodedValue());
  EXPECT_EQ(y->GetValue(), "t<");
  EXPECT_EQ(Compact(*document), "<r a=\"1\" b=\"2\"><w/><x/><y>t&lt;</y><z/></r>");
}

// The last argument of Serialize asks for the UTF-8 byte order mark; a document whose value has
// been set to kUtf8Bom writes the mark even when that argument is false.
TEST(XmlSerializeTest, MarkIsWrittenWhenAskedOrRemembered) {
  auto plain = ParseText("<a/>");
  std::string out;
  plain->Serialize(out, -1, true);
  EXPECT_EQ(out, "\xEF\xBB\xBF<a/>");
  plain->Serialize(out, -1, false);
  EXPECT_EQ(out, "<a/>");
  plain->SetValue(kUtf8Bom);
  plain->Serialize(out, -1, false);
  EXPECT_EQ(out, "\xEF\xBB\xBF<a/>");
}

// Parse, write, parse again and write again: the second text equals the first, and
// xmllint accepts what we wrote.
class XmlRoundTripTest : public testing::TestWithParam<const char*> {
 protected:
  // Each test gets its own FakeMachine, whose Path gives the full name of a file inside it.
  test_support::FakeMachine machine_;
};

// Each input goes through a load, SaveFile, a reload and two Serialize calls, once compact (-1)
// and once indented (0); depth >= 0 is passed as XmlLoadFile's third argument.
TEST_P(XmlRoundTripTest, SecondWriteEqualsTheFirstAndIsWellFormed) {
  machine_.WriteFile("in.xml", GetParam());
  for (int depth : {-1, 0}) {
    CXmlNode* first = nullptr;
    ASSERT_EQ(XmlLoadFile(&first, machine_.Path("in.xml").c_str(), depth >= 0), 0u);
    // The tree is owned right after loading so it is still freed when a later ASSERT returns
    // early.
    std::unique_ptr<CXmlNode> firstOwner(first);
    const std::string out = machine_.Path("out.xml");
    const char* message = nullptr;
    ASSERT_EQ(first->SaveFile(out.c_str(), depth, &message, false), 0u) << message;
    CXmlNode* second = nullptr;
    ASSERT_EQ(XmlLoadFile(&second, out.c_str(), depth >= 0), 0u);
    std::unique_ptr<CXmlNode> secondOwner(second);
    std::string firstText, secondText;
    first->Serialize(firstText, depth, false);
    second->Serialize(secondText, depth, false);
    EXPECT_EQ(firstText, secondText);
    // The saved file must hold exactly the Serialize text, so SaveFile with false adds no mark.
    EXPECT_EQ(firstText, machine_.ReadFile("out.xml"));
    // xmllint, the second opinion on well-formedness, is a Linux program.
    if (test_support::RunsOnWindows()) continue;
    const auto lint = RunXmllint(out);
    EXPECT_EQ(lint.status, 0) << lint.output << firstText;
  }
}

// The inputs cover a leading comment, an initial byte order mark, a DOCTYPE with an internal
// subset, a CDATA section holding < and &&, and nesting under repeated names; the lambda names
// each case from its index and text.
INSTANTIATE_TEST_SUITE_P(
    Files, XmlRoundTripTest,
    testing::Values(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- settings -->\n"
        "<broker><order>1</order><host a='x'>gw &amp; co &#233;</host></broker>\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><r><a>caf\xC3\xA9</a></r>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE catalog [\n  <!ENTITY pub \"Gatewright\">\n"
        "  <!ELEMENT catalog (book*)>\n  <!ATTLIST book id CDATA #REQUIRED>\n]>\n"
        "<catalog>\n  <book id=\"b1\">\n    <title>A &lt;b&gt; &#x41;</title>\n"
        "    <note><![CDATA[if (a < b && c > d) {}]]></note>\n  </book>\n"
        "  <book id='b2'><title>x</title><!-- two --></book>\n</catalog>\n",
        "<r><a><a><a>deep</a></a></a><a/><A>case</a></r>"),
    [](const auto& info) { return test_support::CaseName(info.index, info.param); });

// A missing folder makes SaveFile return 1 with the system's ENOENT text; a success returns 0 and
// sets the message to an empty string, not to null.
TEST(XmlSaveFileTest, FailureToOpenGivesTheSystemText) {
  test_support::FakeMachine machine;
  auto document = ParseText("<a/>");
  const char* message = nullptr;
  EXPECT_EQ(document->SaveFile(machine.Path("no/such/folder/x.xml").c_str(), -1, &message, false), 1u);
  EXPECT_STREQ(message, std::strerror(ENOENT));
  EXPECT_EQ(document->SaveFile(machine.Path("x.xml").c_str(), -1, &message, false), 0u);
  EXPECT_STREQ(message, "");
}

// /dev/full opens but every write to it fails for lack of space, which SaveFile reports as a short
// write.
TEST(XmlSaveFileTest, DeviceWithoutSpaceIsAFailure) {
  auto document = ParseText("<a/>");
  const char* message = nullptr;
  EXPECT_EQ(document->SaveFile("/dev/full", -1, &message, false), 1u);
  EXPECT_STREQ(message, "Unexpected number of bytes written");
}

// An element's encoded form escapes "<" and SetEncodedValue decodes both numeric and named
// references; an attribute's newline becomes &#xA;, since a parser normalises a raw newline in an
// attribute value to a space.
TEST(XmlNodeTest, ValueFormsFollowEachOther) {
  CXmlNode text(XML_ELEMENT, "e", "a<b");
  EXPECT_EQ(text.GetEncodedValue(), "a&lt;b");
  text.SetEncodedValue("&#x41;&amp;");
  EXPECT_EQ(text.GetValue(), "A&");
  CXmlNode comment(XML_COMMENT, "", "");
  comment.SetEncodedValue("&amp;");
  EXPECT_EQ(comment.GetValue(), "");  // comments and declarations are never decoded
  CXmlNode attribute(XML_ATTRIBUTE, "k", "1\n2");
  EXPECT_EQ(attribute.GetEncodedValue(), "1&#xA;2");
}

// AppendChild returns the new child, so node moves down one level per loop, giving a chain 200000
// elements deep; walking GetParent back to the root checks every link.
TEST(XmlNodeTest, DeepTreeIsDeletedWithoutRecursion) {
  auto root = std::make_unique<CXmlNode>(XML_ELEMENT, "r", "");
  CXmlNode* node = root.get();
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) {
    node = node->AppendChild(std::make_unique<CXmlNode>(XML_ELEMENT, "e", ""));
  }
  int levels = 0;
  for (const CXmlNode* up = node; up != root.get(); up = up->GetParent()) ++levels;
  EXPECT_EQ(levels, kDepth);
  root.reset();  // a recursive delete would overflow the stack here
}

}  // namespace

}  // namespace gw::xml
