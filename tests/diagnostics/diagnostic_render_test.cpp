// Rendering diagnostic lines and files: fields, parameters, the trace line of every line
// left out, cutting, re-rendering only when the file changed, and each catalog file opened
// once. A FIFO or link in the file's place is Linux's case (diagnostic_render_linux_test.cpp).
#include "diagnostics/diagnostic_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/core_services.h"
#include "open_counter.h"
#include "render_fixture.h"

namespace gw::diagnostics {

namespace {

TEST_F(Render, RendersTheFieldsAndParametersOfALine) {
  struct Case {
    const char* line;
    const char* rendered;
  };
  const Case cases[] = {
      {"0 T:12:00:01 r.plain", "(null)"},  // no edition field
      {"0 T:12:00:01 r.plain -", "12:00:01    Plain text"},
      {"0 T:12:00:01 r.plain pro \t\r\n", "12:00:01    Plain text"},
      {"1\tstamp:0123456789ab r.value - \"v=a &quot;b&quot; &#65;\"", "012345678   v is a \"b\" A"},
      {"0 nocolon r.value - v=unquoted rest", "            v is unquoted rest"},
      {"0 T:1 r.value - \" v = x \" \"v=y\"", "1           v is x y"},
      {"0 T:1 r.value - \"v=\xE4\"", "1           v is \xC3\xA4"},  // a byte of no sequence
      {"0 T:1 r.miss -", "1           []"},
      // A NUL byte shows as a control character is escaped, and the line goes on after it.
      {"0 T:1 r.value - \"v=2&#0;00\"", "1           v is 2&#x00;00"},
      // The overlong form of NUL in text that is not UTF-8 is made valid without a NUL.
      {"0 T:1 r.value - \"v=2\xC0\x80\xC0 0\"", "1           v is 2&#x00;\xC3\x80 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.rendered) << c.line;
  EXPECT_EQ(trace_.Lines(),
            std::vector<std::string>{"Error rendering id 'r.miss', edition '', line 1"});
}

TEST_F(Render, LeavesOutWhatCannotBeRenderedAndTracesWhy) {
  const char* lines[] = {
      "0 T:1 r.value - \"v=&bogus;\"",
      "0 T:1 r.value - \"9v=1\"",
      "0 T:1 r.value - \"novalue\"",
      "0 T:1 r.value - \"\"",
      "0 T:1 r.none x",
      "0 T:1 r.self -",
      "0 T:1 bad..id -",
  };
  int number = 10;
  for (const char* line : lines) EXPECT_EQ(Line(line, number++), "(null)") << line;
  EXPECT_EQ(trace_.Lines(),
            (std::vector<std::string>{
                "Error decodeding name value pair on line 10 name=v value=&bogus; error=",
                "Error decodeding name value pair on line 11 name=9v value=1 "
                "error=Name doesn't start with an alpha character",
                "Error decodeding name value pair on line 12 name=novalue value= "
                "error=Value not found in name=value pair",
                "Error decodeding name value pair on line 13 name= value= "
                "error=name=value argument not found",
                "Unable to load id 'r.none', edition 'x', line 14",
                "Fatal error rendering id 'r.self', edition '', line 15",
                "Unable to load id 'bad..id', edition '', line 16",
            }));
}

TEST_F(Render, CutsALongLineAtACharacter) {
  // Three copies of 700 bytes of two-byte characters: far beyond the buffer.
  std::string value;
  for (int i = 0; i < 350; ++i) value += "\xC3\xA4";
  const std::string rendered = Line("0 T:1 r.long - \"v=" + value + "\"");
  EXPECT_LE(rendered.size(), kRenderedLineBuffer - 1);
  EXPECT_GE(rendered.size(), kRenderedLineBuffer - 2);
  EXPECT_EQ(rendered.substr(12, 4), "\xC3\xA4\xC3\xA4");
  EXPECT_EQ(rendered.substr(rendered.size() - 2), "\xC3\xA4");
}

TEST(DecodeNameValue, TrimsSplitsAndDecodes) {
  std::string name, value;
  const char* message = "unset";
  EXPECT_EQ(DecodeNameValue("  a_b =  x &lt; y=z ", name, value, &message), 0);
  EXPECT_EQ(name, "a_b");
  EXPECT_EQ(value, "x < y=z");
}

// A test with a local port, and its diagnostic file, rendered from a catalog folder.
TEST_F(RenderFile, RendersTheWholeFileEachTimeItChanged) {
  std::string text = "old";
  EXPECT_FALSE(RenderNow(text));  // no file yet
  EXPECT_EQ(text, "");
  machine_.WriteFile(file_, "0 T:1 r.plain -\n0 T:2 r.none -\n0 T:3 r.value - \"v=3\"");
  ASSERT_TRUE(RenderNow(text));
  EXPECT_EQ(text, "1           Plain text\r\n3           v is 3\r\n");
  EXPECT_FALSE(RenderNow(text));  // nothing new
  EXPECT_TRUE(trace_.HasLine("Unable to load id 'r.none', edition '', line 2"));
  // A line longer than the reader's buffer arrives in pieces, each a line of its own.
  machine_.WriteFile(file_, "0 T:1 r.plain -\n0 T:2 r.value - \"v=" + std::string(2100, 'x') +
                                "\"\n0 T:4 r.plain -\n");
  ASSERT_TRUE(RenderNow(text));
  // The first piece renders with its value cut; the rest of that line has too few fields.
  EXPECT_EQ(text, "1           Plain text\r\n2           v is " + std::string(1980, 'x') +
                      "\r\n4           Plain text\r\n");
}

TEST_F(RenderFile, AHugeSingleLineArrivesInPiecesBetweenItsNeighbours) {
  machine_.WriteFile(file_, "0 T:1 r.plain -\n0 T:2 r.value - \"v=" + std::string(8 << 20, 'x') +
                                "\"\n0 T:4 r.plain -\n");
  std::string text;
  ASSERT_TRUE(RenderNow(text));
  EXPECT_EQ(text, "1           Plain text\r\n2           v is " + std::string(1980, 'x') +
                      "\r\n4           Plain text\r\n");
}

TEST_F(RenderFile, ManyUnknownIdentifiersAreEachLookedForOnce) {
  // Two thousand identifiers that no catalog knows, each twice: every file that could
  // hold one is tried once, never again for the same identifier or file.
  std::string content = "0 T:1 r.plain -\n";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2000; ++i) content += "0 T:2 u" + std::to_string(i) + ".x -\n";
  }
  content += "0 T:3 r.plain -\n";
  machine_.WriteFile(file_, content);
  const OpenCounter catalogOpens(".strings.xml");
  std::string text;
  ASSERT_TRUE(RenderNow(text));
  EXPECT_EQ(text, "1           Plain text\r\n3           Plain text\r\n");
  // enu-u<i>.x and enu-u<i> for each, enu-r.plain and enu-r for the known one.
  EXPECT_EQ(catalogOpens.Count(), 2 * 2000 + 2);
  EXPECT_TRUE(trace_.HasLine("Unable to load id 'u1999.x', edition '', line 4001"));
}

}  // namespace

}  // namespace gw::diagnostics
