// Tests of the XML parser: tables of input, message and position.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "support/case_name.h"
#include "support/fake_machine.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"
#include "xml_test_util.h"

namespace gw::xml {

namespace {

// One row of the error table: the input, the exact message the parser must report, and where the
// report points.
struct ErrorCase {
  const char* input;
  const char* message;
  long position;  // offset of the reported position in the input
};

// Each row of the table below runs as its own case of this test.
class XmlParseErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(XmlParseErrorTest, ReportsMessageAndPositionAndLeavesTheTextAlone) {
  const ErrorCase& c = GetParam();
  // The input is copied into a writable buffer because XmlParse takes a char*; the last check
  // compares the buffer with the row's input, so even a failed parse must leave the text
  // unchanged.
  std::string text = c.input;
  CXmlNode* document = nullptr;
  const char* message = nullptr;
  char* position = nullptr;
  // A status of 1 means failure, and the document pointer must then stay null.
  EXPECT_EQ(XmlParse(&document, text.data(), false, &message, &position), 1u);
  EXPECT_EQ(document, nullptr);
  EXPECT_STREQ(message, c.message);
  // The reported position is a pointer into the caller's buffer, so subtracting the buffer start
  // gives a byte offset. For example, in "<r/><a" the unterminated "<a" starts at offset 4.
  EXPECT_EQ(position - text.data(), c.position);
  EXPECT_EQ(text, c.input);
}

// The rows show where a report points. Unterminated constructs point at their own start: the
// comment in "<a><!-- x --</a>" is at 3. A missing end tag points at the element that lacks it:
// the "<b" in "<r><a><b></a></r>" is at 6. Attribute errors point just past the element's name,
// not at the faulty attribute: both "<a =1/>" and "<a x='1' =1/>" give 2. Likewise "<r><x><a
// k='1' j/>" gives 8, one byte after "a". In "<a>1<!-- <a> -->2</a>" the "<a>" inside the comment
// counts as an opening, so the only "</a>" closes it and the outer element is left without an end
// tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParseErrorTest,
    testing::Values(
        ErrorCase{"<!-- no end", "End of comment not found", 0},
        ErrorCase{"<a><!-- x --</a>", "End of comment not found", 3},
        ErrorCase{"x<?xml version='1'", "End of processing instructions not found", 1},
        ErrorCase{"<? a?>", "Empty Name", 0},
        ErrorCase{"<?" "?>", "Empty Name", 0},
        ErrorCase{"<a><![CDATA[abc</a>", "End of CDATA block not found", 3},
        ErrorCase{"<!DOCTYPE a [<!ENTITY b 'c'>", "End of DTD not found", 0},
        ErrorCase{"<r/><a", "End of element tag not found", 4},
        ErrorCase{"<>", "Empty Name", 0},
        ErrorCase{"</>", "Empty Name", 0},
        ErrorCase{"< a>x</a>", "Empty Name", 0},
        ErrorCase{"<a>text", "End tag not found", 0},
        ErrorCase{"<ab>x</a>", "End tag not found", 0},
        ErrorCase{"<r><a><b></a></r>", "End tag not found", 6},
        ErrorCase{"<a>x</a ", "End tag malformed", 0},
        // The end tag search reads the raw text: patterns in comments and sections count.
        ErrorCase{"<a><!-- </a> --></a>", "End of comment not found", 3},
        ErrorCase{"<a><![CDATA[x</a>]]></a>", "End of CDATA block not found", 3},
        ErrorCase{"<a>1<!-- <a> -->2</a>", "End tag not found", 0},
        ErrorCase{"<a><b></b></x></a>", "End tag not found", 10},
        // An end tag where a start tag belongs, also in its empty-element form.
        ErrorCase{"</a/>", "End tag not found", 0},
        ErrorCase{"<a><![CDATA[<a>]]></a/></a>", "End tag not found", 18},
        ErrorCase{"<a =1/>", "Empty attribute name", 2},
        ErrorCase{"<a x='1' =1/>", "Empty attribute name", 2},
        ErrorCase{"<a b/>", "Attibute missing value (no '=')", 2},
        ErrorCase{"<?pi b c='1'?>", "Attibute missing value (no '=')", 4},
        ErrorCase{"<a b=\"1>x</a>", "Attribute value not terminated", 2},
        ErrorCase{"<r><x><a  k='1' j/></x></r>", "Attibute missing value (no '=')", 8}),
    test_support::CaseNameOf<&ErrorCase::message>());

// The top level holds four items: a processing instruction, the DOCTYPE kept whole as raw text, a
// comment, and the element. The newline between the comment and the element becomes the document's
// value, not a child.
TEST(XmlParseTest, ItemsOfTheText) {
  auto document = ParseText(
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\"><!ELEMENT r ANY>]>"
      "<!-- c -->\n<r a=\"1\" b='2' c=3><x/></r>");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetType(), XML_DOCUMENT);
  const auto& items = document->GetChildren();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->GetType(), XML_PROCESSING_INSTRUCTION);
  EXPECT_EQ(items[0]->GetName(), "xml");
  ASSERT_EQ(items[0]->GetAttributes().size(), 1u);
  EXPECT_EQ(items[0]->GetAttributes()[0]->GetValue(), "1.0");
  EXPECT_EQ(items[1]->GetType(), XML_DECLARATION);
  EXPECT_EQ(items[1]->GetValue(), "<!DOCTYPE r [<!ENTITY e \"x\"><!ELEMENT r ANY>]>");
  EXPECT_EQ(items[2]->GetType(), XML_COMMENT);
  EXPECT_EQ(items[2]->GetValue(), " c ");
  EXPECT_EQ(items[3]->GetType(), XML_ELEMENT);
  EXPECT_EQ(items[3]->GetParent(), document.get());
  // Attribute values are accepted in double quotes, single quotes and bare ("c=3"), and they keep
  // their order.
  const auto& attributes = items[3]->GetAttributes();
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0]->GetName(), "a");
  EXPECT_EQ(attributes[1]->GetValue(), "2");
  EXPECT_EQ(attributes[2]->GetValue(), "3");
  EXPECT_EQ(document->GetValue(), "\n");  // top-level character data
}

// An element's text is the concatenation of the runs on either side of its children, so "1" and
// "2" give "12". Text is not kept as child nodes; "b" is the only child.
TEST(XmlParseTest, ElementTextIsTheRunsAroundItsChildren) {
  auto document = ParseText("<a>1<b/>2</a>");
  CXmlNode* a = nullptr;
  ASSERT_EQ(document->FindElement(&a, "a"), 0u);
  EXPECT_EQ(a->GetValue(), "12");
  ASSERT_EQ(a->GetChildren().size(), 1u);
  EXPECT_EQ(a->GetChildren()[0]->GetName(), "b");
}

struct BlankCase {
  const char* input;
  bool dropBlankText;
  const char* text;  // the text of element a
};

class XmlBlankTextTest : public testing::TestWithParam<BlankCase> {};

// The table expects blank runs to be dropped before any text has been kept: "\n " and "\n" both
// go. A blank run after kept text stays, like the trailing space in "x ". The blank check looks at
// decoded text, so " &#32;" counts as blank. Text that holds a CDATA section keeps all its spaces.
TEST_P(XmlBlankTextTest, WhitespaceOnlyTextIsDroppedOnlyWhenAsked) {
  auto document = ParseText(GetParam().input, GetParam().dropBlankText);
  CXmlNode* a = nullptr;
  ASSERT_EQ(document->FindElement(&a, "a"), 0u);
  EXPECT_EQ(a->GetValue(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlBlankTextTest,
    testing::Values(BlankCase{"<a>\n <b/>\n</a>", true, ""},
                    BlankCase{"<a>\n <b/>\n</a>", false, "\n \n"},
                    BlankCase{"<a> x </a>", true, " x "},
                    BlankCase{"<a> x </a>", false, " x "},
                    BlankCase{"<a> <b/>x<c/> </a>", true, "x "},
                    BlankCase{"<a> &#32;<b/></a>", true, ""},
                    BlankCase{"<a> &#65;<b/> </a>", true, " A "},
                    BlankCase{"<a> <![CDATA[ ]]> <b/> </a>", true, "    "}),
    test_support::CaseNameOf<&BlankCase::input>());

// Four forms give the same result: bare, spaced around '=', single-quoted, and double-quoted with
// a tab before the name. The lookup of "K" finds "k", so attribute names match without regard to
// case. Each attribute's parent is its element.
TEST(XmlParseTest, AttributeFormsGiveTheSameValue) {
  for (const char* text : {"<a k=v/>", "<a k = 'v'/>", "<a k=\"v\"/>", "<a\tk=v >x</a>"}) {
    auto document = ParseText(text);
    CXmlNode* a = nullptr;
    CXmlNode* k = nullptr;
    ASSERT_EQ(document->FindElement(&a, "a"), 0u) << text;
    ASSERT_EQ(a->FindAttribute(&k, "K"), 0u) << text;
    EXPECT_EQ(k->GetValue(), "v") << text;
    EXPECT_EQ(k->GetParent(), a);
  }
}

// The raw escaped text is stored as written and is decoded only when GetValue is called. Both "d"
// attributes are kept as separate nodes, in document order.
TEST(XmlParseTest, AttributeValuesStayEscapedUntilRead) {
  auto document = ParseText("<a k='x &amp; &lt;y&gt;' d='1' d='2'/>");
  CXmlNode* a = nullptr;
  ASSERT_EQ(document->FindElement(&a, "a"), 0u);
  ASSERT_EQ(a->GetAttributes().size(), 3u);  // duplicates are kept apart
  EXPECT_EQ(a->GetAttributes()[0]->GetEncodedValue(), "x &amp; &lt;y&gt;");
  EXPECT_EQ(a->GetAttributes()[0]->GetValue(), "x & <y>");
}

TEST(XmlParseTest, EndTagsMatchByNameWithoutRegardToCase) {
  // The text has two top-level elements. Inside the second, the nested "<a>" openings are counted,
  // so its own "</a>" is not taken by an inner one. "</A>" closes "<a>", which shows that end tags
  // match without regard to case.
  auto document = ParseText("<A>x</a><a><a>in</a>out<a/><a>2</A></a>");
  ASSERT_EQ(document->GetChildren().size(), 2u);
  const CXmlNode& outer = *document->GetChildren()[1];
  EXPECT_EQ(outer.GetValue(), "out");
  ASSERT_EQ(outer.GetChildren().size(), 3u);
  EXPECT_EQ(outer.GetChildren()[0]->GetValue(), "in");
  EXPECT_EQ(outer.GetChildren()[2]->GetValue(), "2");
}

TEST(XmlParseTest, LongerNamesWithTheSamePrefixAreNotEndTags) {
  // "</ab>" does not close "<a>", and neither "<ab>" nor "<a-b/>" counts as a nested opening of
  // "a", so the outer "</a>" is found. The path "a", "ab" then reaches the inner element.
  auto document = ParseText("<a><ab>1</ab><a-b/></a>");
  CXmlNode* ab = nullptr;
  ASSERT_EQ(document->FindElement(&ab, "a", "ab"), 0u);
  EXPECT_EQ(ab->GetValue(), "1");
}

TEST(XmlParseTest, CDataSectionSetsTheTextAndTheFlag) {
  // In b, plain text is decoded and section text is taken as it is. "x &amp; " gives "x & ", the
  // section adds a bare "&", and "y&lt;" gives "y<", so the result is "x & &y<". Any section sets
  // the CData flag on its element.
  auto document = ParseText("<a><![CDATA[a<b]]></a><b>x &amp; <![CDATA[&]]>y&lt;</b>");
  CXmlNode* a = nullptr;
  CXmlNode* b = nullptr;
  ASSERT_EQ(document->FindElement(&a, "a"), 0u);
  ASSERT_EQ(document->FindElement(&b, "b"), 0u);
  EXPECT_EQ(a->GetValue(), "a<b");
  EXPECT_TRUE(a->IsCData());
  EXPECT_EQ(b->GetValue(), "x & &y<");
  EXPECT_TRUE(b->IsCData());
}

struct CarriageReturnCase {
  const char* input;
  const char* value;  // the text of the element a
};

class XmlCDataCarriageReturnTest : public testing::TestWithParam<CarriageReturnCase> {};

// A section decodes the element's text only while the text is escaped, that is, when
// plain text came since the last section; decoding what an encoding made turns CR into LF.
TEST_P(XmlCDataCarriageReturnTest, KeepsCarriageReturnsUnlessTextIsEncodedAgain) {
  auto document = ParseText(GetParam().input);
  CXmlNode* a = nullptr;
  ASSERT_EQ(document->FindElement(&a, "a"), 0u);
  EXPECT_EQ(a->GetValue(), GetParam().value);
}

// In the row with "x\ry" between two sections, the plain run keeps its CR while the first
// section's CR becomes LF. In rows with no plain text between sections, every CR survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlCDataCarriageReturnTest,
    testing::Values(
        CarriageReturnCase{"<a><![CDATA[a\rb]]></a>", "a\rb"},
        CarriageReturnCase{"<a><![CDATA[a\rb]]><![CDATA[c]]></a>", "a\rbc"},
        CarriageReturnCase{"<a><![CDATA[a\rb]]><c/><![CDATA[d\r]]><e/></a>", "a\rbd\r"},
        CarriageReturnCase{"<a>x\ry<![CDATA[c\r]]></a>", "x\ryc\r"},
        CarriageReturnCase{"<a><![CDATA[a\rb]]>x\ry<![CDATA[c]]></a>", "a\nbx\ryc"},
        CarriageReturnCase{"<a><![CDATA[1\r]]>x\r<![CDATA[2\r]]><![CDATA[3]]></a>", "1\nx\r2\r3"},
        CarriageReturnCase{"<a><![CDATA[1\r\n]]>&#13;<![CDATA[2\r]]>3&#13;</a>", "1\n\n2\n3\r"},
        // Text after an empty section joins a text that has no bytes at all.
        CarriageReturnCase{"<a><![CDATA[]]>x\r</a>", "x\r"}),
    test_support::CaseNameOf<&CarriageReturnCase::input>());

// "more<c/><d>" fails on the unclosed "<d>". Although "<c/>" and "more" came first, neither is
// left in the parent, and the caller's target is set to null.
TEST(XmlParseTest, FailedParseIntoACallersNodeLeavesItAsItWas) {
  CXmlNode parent(XML_ELEMENT, "p", "before");
  CXmlNode* target = &parent;
  std::string text = "more<c/><d>";
  EXPECT_EQ(XmlParse(&target, text.data(), false), 1u);
  EXPECT_EQ(target, nullptr);
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_EQ(parent.GetValue(), "before");

  // The target is reset because the failed parse nulled it. A successful parse returns the same
  // node, appends its top-level text to the node's existing value and adds the parsed elements as
  // children.
  target = &parent;
  text = "more<c/>";
  ASSERT_EQ(XmlParse(&target, text.data(), false), 0u);
  EXPECT_EQ(target, &parent);
  ASSERT_EQ(parent.GetChildren().size(), 1u);
  EXPECT_EQ(parent.GetValue(), "beforemore");
}

// Every node's parent is the node whose list holds it (deleting a tree relies on that).
int CountNodesWithTheirParent(const CXmlNode& node) {
  // Counting starts at 1 for the node itself. Attributes are nodes too, so both lists are walked
  // and counted, and each entry's parent is checked against the list's owner.
  int count = 1;
  for (const CXmlNode::NodeList list : {node.GetAttributes(), node.GetChildren()}) {
    for (const auto& entry : list) {
      EXPECT_EQ(entry->GetParent(), &node) << entry->GetName() << " under " << node.GetName();
      count += CountNodesWithTheirParent(*entry);
    }
  }
  return count;
}

TEST(XmlParseTest, ParsedNodesBelongToTheirParentAndOutliveTheParseAndItsText) {
  auto root = std::make_unique<CXmlNode>(XML_ELEMENT, "root", "");
  // Both parses go under one caller's node; the target is set again before the second parse
  // because XmlParse writes through it.
  CXmlNode* target = root.get();
  std::string first = "<a k='1' j=\"2\"><b/>x<!--c--></a>";
  ASSERT_EQ(XmlParse(&target, first.data(), false), 0u);
  target = root.get();
  std::string second = "<?pi v='3'?><d><e><f/></e></d>";
  ASSERT_EQ(XmlParse(&target, second.data(), false), 0u);
  root->AppendChild(std::make_unique<CXmlNode>(XML_ELEMENT, "g", "y"));
  first.assign(first.size(), '#');  // the tree holds copies, not views of the text
  second.assign(second.size(), '#');
  // The total of 12 is made up as follows. The root counts 1. Then a, k, j, b and the comment add
  // 5, since "x" is a's value and not a node. The pi and v add 2, d, e and f add 3, and g adds 1.
  EXPECT_EQ(CountNodesWithTheirParent(*root), 12);
  EXPECT_EQ(Compact(*root),
            "<root><a k=\"1\" j=\"2\"><b/><!--c-->x</a><?pi v=\"3\"?><d><e><f/></e></d><g>y</g></root>");
}

// A parse of this size fills several blocks of its memory; whether the tree goes at once,
// through a walk (a node took heap memory) or node by node under a caller's node, every
// node finds the memory it came from (the sanitizer builds see any slip).
TEST(XmlParseTest, LargeParsedTreesAreFreedWholeOrNodeByNode) {
  // The text has 5000 elements, each with one attribute and the text "v".
  std::string text = "<r>";
  for (int i = 0; i < 5000; ++i) text += "<e i='" + std::to_string(i) + "'>v</e>";
  text += "</r>";
  for (int way = 0; way < 3; ++way) {
    std::string copy = text;
    std::unique_ptr<CXmlNode> owner;
    // Way 2 parses under a caller's node; ways 0 and 1 take the whole parsed document. Only way 1
    // changes nodes before the tree goes.
    if (way == 2) {
      owner = std::make_unique<CXmlNode>(XML_ELEMENT, "caller", "");
      CXmlNode* target = owner.get();
      ASSERT_EQ(XmlParse(&target, copy.data(), false), 0u);
    } else {
      CXmlNode* document = nullptr;
      ASSERT_EQ(XmlParse(&document, copy.data(), false), 0u);
      owner.reset(document);
    }
    // The count is the owner, plus r, plus each e with its "i" attribute: 1 + 1 + 2 × 5000 =
    // 10002. The "v" texts are values, not nodes.
    EXPECT_EQ(CountNodesWithTheirParent(*owner), 1 + 1 + 2 * 5000);
    if (way == 1) {
      const CXmlNode* r = owner->GetChildren().front();
      r->GetChildren().back()->SetValue("last");
      // Appending a node of type XML_ATTRIBUTE puts it in the attribute list; Compact shows it
      // after "i".
      r->GetChildren().front()->AppendChild(std::make_unique<CXmlNode>(XML_ATTRIBUTE, "k", "1"));
      EXPECT_EQ(Compact(*r->GetChildren().front()), "<e i=\"0\" k=\"1\">v</e>");
      EXPECT_EQ(Compact(*r->GetChildren().back()), "<e i=\"4999\">last</e>");
    }
  }
}

TEST(XmlParseTest, NoMessageBeforeAnError) {
  std::string text = "<a/>";
  CXmlNode* document = nullptr;
  // The message is set to a non-empty value first, so the check shows that a successful parse
  // overwrites both outputs with empty strings.
  const char* message = "stale";
  char* position = nullptr;
  ASSERT_EQ(XmlParse(&document, text.data(), false, &message, &position), 0u);
  std::unique_ptr<CXmlNode> owner(document);
  EXPECT_STREQ(message, "");
  EXPECT_STREQ(position, "");
}

TEST(XmlParseTest, NestingUpToTheLimitParses) {
  std::string text;
  // kXmlMaxNestingDepth elements of "e" are opened, an empty leaf goes inside, and then all the e
  // elements are closed.
  for (int i = 0; i < kXmlMaxNestingDepth; ++i) text += "<e>";
  text += "<leaf/>";
  for (int i = 0; i < kXmlMaxNestingDepth; ++i) text += "</e>";
  auto document = ParseText(text);
  CXmlNode* node = document.get();
  int depth = 0;
  while (!node->GetChildren().empty()) {
    node = node->GetChildren()[0];
    ++depth;
  }
  EXPECT_EQ(node->GetName(), "leaf");
  // The walk takes one step per e and one more for the leaf.
  EXPECT_EQ(depth, kXmlMaxNestingDepth + 1);
}

TEST(XmlParseTest, DeeperNestingIsRefusedWithItsPosition) {
  for (const char* element : {"<e>", "<e a='1'>", "<x><e>"}) {
    std::string text;
    // None of the 100000 openings is closed. The parse reports the outermost element's missing end
    // tag at offset 0 rather than the depth, and this holds for plain, attributed and mixed
    // openings alike.
    for (int i = 0; i < 100000; ++i) text += element;
    CXmlNode* document = nullptr;
    const char* message = nullptr;
    char* position = nullptr;
    ASSERT_EQ(XmlParse(&document, text.data(), false, &message, &position), 1u) << element;
    EXPECT_STREQ(message, "End tag not found") << element;  // the outermost has no end tag
    EXPECT_EQ(position, text.data());
  }
  std::string text;
  for (int i = 0; i <= kXmlMaxNestingDepth; ++i) text += "<e>";
  for (int i = 0; i <= kXmlMaxNestingDepth; ++i) text += "</e>";
  CXmlNode* document = nullptr;
  const char* message = nullptr;
  char* position = nullptr;
  ASSERT_EQ(XmlParse(&document, text.data(), false, &message, &position), 1u);
  EXPECT_STREQ(message, "Elements nested too deeply");
  // Each "<e>" is three bytes, so the opening that goes one past the limit starts at 3 ×
  // kXmlMaxNestingDepth.
  EXPECT_EQ(position - text.data(), 3 * kXmlMaxNestingDepth);
}

TEST(XmlParseTest, SameNameEndTagSearchWithoutRecursionLimit) {
  // The end-tag search counts a million nested same-name tags (here inside a comment,
  // where the textual search still sees them) without recursing.
  std::string text = "<a><!--";
  for (int i = 0; i < 1000000; ++i) text += "<a>";
  text += "--></a>";
  CXmlNode* document = nullptr;
  const char* message = nullptr;
  char* position = nullptr;
  // The million "<a>" inside the comment all count as openings. The one "</a>" is taken by one of
  // them, so the outer element has no end tag.
  EXPECT_EQ(XmlParse(&document, text.data(), false, &message, &position), 1u);
  EXPECT_STREQ(message, "End tag not found");
}

struct ShapeCase {
  const char* input;
  const char* compact;  // the parsed tree written back compactly
};

class XmlEndTagSearchTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(XmlEndTagSearchTest, FindsTheEndTagTheTextualSearchFinds) {
  auto document = ParseText(GetParam().input);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Compact(*document), GetParam().compact);
}

// Compact writes children before text, so "<a\t>1<a>2</a></a>" comes back as "<a><a>2</a>1</a>".
// Comments and CDATA sections are written back as they were read. A slash that is not followed by
// ">" stays in the name ("b/c"). Spaces before ">" in end tags are accepted and not written back.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEndTagSearchTest,
    testing::Values(ShapeCase{"<a><a/>x</a>", "<a><a/>x</a>"},
                    ShapeCase{"<a><b><a>y</a></b></a>", "<a><b><a>y</a></b></a>"},
                    ShapeCase{"<a\t>1<a>2</a></a>", "<a><a>2</a>1</a>"},
                    ShapeCase{"<a>1<!-- <b> </b> -->2</a>", "<a><!-- <b> </b> -->12</a>"},
                    ShapeCase{"<a><![CDATA[<ab>]]></a>", "<a><![CDATA[<ab>]]></a>"},
                    ShapeCase{"<a><b/c>1</b/c></a>", "<a><b/c>1</b/c></a>"},
                    ShapeCase{"<a><b>1</b ></a >", "<a><b>1</b></a>"}),
    test_support::CaseNameOf<&ShapeCase::input>());

TEST(XmlParseTest, TextEndsAtItsFirstNul) {
  // The string holds the NUL and "<b" after it, but the parser stops at the NUL, so "<b" never
  // causes an error.
  std::string text("<a>1</a>\0<b", 11);
  auto document = ParseText(text);
  EXPECT_EQ(document->GetChildren().size(), 1u);
}

// The sized entry reads no byte past its size and, like the plain one, ends at a NUL, also
// one far into a large text; positions point into the caller's text.
TEST(XmlParseTest, SizedTextEndsAtItsSizeOrItsFirstNul) {
  // The padding puts the NUL 40000 bytes into the text, far past any short look-ahead.
  const std::string padding(40000, ' ');
  struct Case {
    std::string text;
    std::size_t size;
    std::size_t children;  // 0: the parse fails
  } cases[] = {
      {"<a>1</a><b", 8, 1},
      {"<a>1</a>\0<b", 10, 1},
      {"<a>1</a>" + padding + std::string("\0<b", 2) + padding, 0, 1},
      {"<a>1</a><b>2</b>", 16, 2},
      {"<a>1</a><b>2</b>", 12, 0},
  };
  for (Case& c : cases) {
    // A size of 0 in the table means the whole string.
    const std::size_t size = c.size != 0 ? c.size : c.text.size();
    CXmlNode* document = nullptr;
    const char* message = nullptr;
    char* position = nullptr;
    const unsigned status = XmlParseBytes(&document, c.text.data(), size, false, &message, &position);
    std::unique_ptr<CXmlNode> owner(document);
    if (c.children == 0) {
      EXPECT_EQ(status, 1u) << c.text;
      EXPECT_STREQ(message, "End tag not found");
      // The row sized 12 cuts the text inside "<b>2", so "<b>", which starts at offset 8, lacks an
      // end tag.
      EXPECT_EQ(position - c.text.data(), 8);
      continue;
    }
    ASSERT_EQ(status, 0u) << c.text.substr(0, 20);
    EXPECT_EQ(document->GetChildren().size(), c.children);
  }
}

TEST(XmlParseTest, FindElementTriesSameNamedSiblingsInTurn) {
  auto document = ParseText(
      "<broker><host>h</host></broker><broker><proxy>p1</proxy></broker>"
      "<broker><proxy>p2</proxy></broker>");
  CXmlNode* found = nullptr;
  // The path is matched without regard to case. The first broker has no proxy, so the search moves
  // on to the next sibling of the same name and finds "p1", not "p2".
  ASSERT_EQ(document->FindElement(&found, "BROKER", "Proxy", nullptr), 0u);
  EXPECT_EQ(found->GetValue(), "p1");
  found = document.get();
  // A failed search returns 1 and nulls the output, even though it pointed at a node before.
  EXPECT_EQ(document->FindElement(&found, "broker", "order"), 1u);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(document->FindElement(&found, static_cast<const char*>(nullptr)), 1u);
  CXmlNode* attribute = document.get();
  EXPECT_EQ(document->GetChildren()[0]->FindAttribute(&attribute, "x"), 1u);
  EXPECT_EQ(attribute, nullptr);
}

TEST(XmlCreateDocumentTest, HoldsTheDeclarationAndTheEmptyRoot) {
  CXmlNode* document = nullptr;
  CXmlNode* root = nullptr;
  // The document holds the xml declaration and the empty root. The root out-parameter points at
  // that root inside the document, which owns it.
  ASSERT_EQ(XmlCreateDocument(&document, "broker", &root, false), 0u);
  std::unique_ptr<CXmlNode> owner(document);
  ASSERT_EQ(document->GetChildren().size(), 2u);
  const CXmlNode& declaration = *document->GetChildren()[0];
  EXPECT_EQ(declaration.GetType(), XML_PROCESSING_INSTRUCTION);
  EXPECT_EQ(declaration.GetName(), "xml");
  // The declaration carries three attributes, and "standalone" is the last.
  ASSERT_EQ(declaration.GetAttributes().size(), 3u);
  EXPECT_EQ(declaration.GetAttributes()[2]->GetName(), "standalone");
  EXPECT_EQ(root, document->GetChildren()[1]);
  EXPECT_EQ(root->GetName(), "broker");
  EXPECT_EQ(Compact(*document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><broker/>");
}

TEST(XmlCreateDocumentTest, WithMarkTheDocumentKeepsIt) {
  CXmlNode* document = nullptr;
  // The root out-parameter may be null. With the mark requested, the document's value is the
  // byte-order mark, and Compact writes it before any markup.
  ASSERT_EQ(XmlCreateDocument(&document, "r", nullptr, true), 0u);
  std::unique_ptr<CXmlNode> owner(document);
  EXPECT_EQ(document->GetValue(), kUtf8Bom);
  EXPECT_EQ(Compact(*document).substr(0, 4), std::string(kUtf8Bom) + "<");
}

TEST(XmlCreateDocumentTest, RootThatCannotBeFoundFails) {
  // The non-null sentinel shows that a failure overwrites the output with null. It is never
  // dereferenced.
  CXmlNode* document = reinterpret_cast<CXmlNode*>(1);
  CXmlNode* root = nullptr;
  EXPECT_EQ(XmlCreateDocument(&document, "a b='1'", &root, false), 1u);  // root is "a"
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(XmlCreateDocument(&document, "", &root, false), 1u);
  EXPECT_EQ(document, nullptr);
}

class XmlLoadFileTest : public testing::Test {
 protected:
  test_support::FakeMachine machine_;
};

TEST_F(XmlLoadFileTest, MarkIsSkippedAndRemembered) {
  // The first file starts with the UTF-8 byte-order mark.
  machine_.WriteFile("with.xml", "\xEF\xBB\xBF<a>1</a>");
  machine_.WriteFile("without.xml", "<a>1</a>");
  for (const char* name : {"with.xml", "without.xml"}) {
    CXmlNode* document = nullptr;
    ASSERT_EQ(XmlLoadFile(&document, machine_.Path(name).c_str(), false), 0u) << name;
    std::unique_ptr<CXmlNode> owner(document);
    CXmlNode* a = nullptr;
    ASSERT_EQ(document->FindElement(&a, "a"), 0u);
    EXPECT_EQ(a->GetValue(), "1");
    // The mark is not parsed as text. It is kept as the document's value only when the file had
    // it.
    EXPECT_EQ(document->GetValue() == kUtf8Bom, std::string(name) == "with.xml");
  }
}

// The tree keeps the buffer the file was read into: it must hold whatever the parse
// took, also when the exact parse had to decide (nested elements of one name) and when
// the text ends at a NUL before the file does.
TEST_F(XmlLoadFileTest, TreesKeepTheTextTheyWereLoadedFrom) {
  struct Case {
    std::string contents;
    std::string value;  // of the first element a, the last of its path
    std::size_t children;
  } cases[] = {
      {"<a>1</a>", "1", 1},
      {"<a>x<a k='v'>2</a><!-- c --></a>", "2", 1},
      {std::string("<a>3</a>\0<b/>", 13), "3", 1},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a>&lt;4&gt;</a>", "<4>", 2},
  };
  for (const Case& c : cases) {
    machine_.WriteFile("kept.xml", c.contents);
    CXmlNode* document = nullptr;
    ASSERT_EQ(XmlLoadFile(&document, machine_.Path("kept.xml").c_str(), false), 0u) << c.value;
    std::unique_ptr<CXmlNode> owner(document);
    // Overwriting the file after the load shows that the tree needs neither the file nor its own
    // copy of the old text.
    machine_.WriteFile("kept.xml", std::string(c.contents.size(), 'z'));  // the file is no longer read
    CXmlNode* a = nullptr;
    ASSERT_EQ(document->FindElement(&a, "a"), 0u) << c.value;
    CXmlNode* inner = nullptr;
    // When a holds a nested a, the check moves to the inner one, as the second row expects.
    if (a->FindElement(&inner, "a") == 0) a = inner;
    EXPECT_EQ(a->GetValue(), c.value);
    // In the last row the two children are the xml declaration and a; the mark is not a child.
    EXPECT_EQ(document->GetChildren().size(), c.children) << c.value;
  }
}

TEST_F(XmlLoadFileTest, FailuresGiveTheirMessages) {
  machine_.WriteFile("bad.xml", "<a>");
  machine_.MakeFolder("folder.xml");
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {machine_.Path("missing.xml"), std::strerror(ENOENT)},
      {machine_.Path("bad.xml"), "End tag not found"},
      {machine_.Path("folder.xml"), std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    // The sentinel must be replaced with null on every failure.
    CXmlNode* document = reinterpret_cast<CXmlNode*>(1);
    const char* message = nullptr;
    EXPECT_EQ(XmlLoadFile(&document, c.path.c_str(), false, &message), 1u) << c.path;
    EXPECT_EQ(document, nullptr);
    // A missing file and a folder give the system's error text, while bad content gives the
    // parser's message.
    EXPECT_EQ(std::string(message), c.message) << c.path;
  }
}

}  // namespace

}  // namespace gw::xml
