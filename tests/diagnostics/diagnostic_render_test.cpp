// Rendering diagnostic lines and files: fields, parameters, the trace line of every line
// left out, cutting, and re-rendering only when the file changed.
#include "diagnostics/diagnostic_render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "diagnostics/message_catalog.h"
#include "http/core_services.h"
#include "platform/unix/system_calls.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_server.h"

namespace gw::diagnostics {

namespace {

class Render : public ::testing::Test {
 protected:
  Render() {
    machine_.WriteFile("cat/enu-r.strings.xml",
                       "<identifiers>"
                       "<string id='r.plain'>Plain text</string>"
                       "<string id='r.value'>v is %v%</string>"
                       "<string id='r.self'>%r.self:embedded%</string>"
                       "<string id='r.miss'>[%missing%]</string>"
                       "<string id='r.long'>%v%%v%%v%</string>"
                       "</identifiers>");
    catalog_.SetCatalogFolder(machine_.Path("cat"));
  }
  // The rendered line, or "(null)".
  std::string Line(const std::string& line, int number = 1) {
    const std::string_view rendered = RenderLine(catalog_, line, number);
    return rendered.empty() ? "(null)" : std::string(rendered);
  }

  test_support::FakeMachine machine_;
  test_support::CapturedTrace trace_{machine_.Path("trace.log")};
  MessageCatalog catalog_;
};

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
class RenderFile : public Render {
 protected:
  void SetUp() override {
    test_.SetSizes(1, 2);
    test_.SetDiagnostic(1);
    ASSERT_TRUE(test_.SendTestRequest());
    file_ = "tmp/cvgh" + std::to_string(test_.GetLocalPort()) + ".diag";
  }
  void TearDown() override { test_.ReadTestResponse(); }
  bool RenderNow(std::string& text) {
    return RenderDiagFileIn(test_, machine_.Path("cat/"), "enu", text);
  }

  test_support::ScriptedServer server_{{{.answer = {"HTTP/1.1 500 No\r\n\r\n"}}}};
  test_support::ScopedEnvironment relay_{"GATEWRIGHT_RELAY", server_.Address().c_str()};
  conntest::ConnectionTest test_;
  std::string file_;
};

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
  static int catalogOpens;
  catalogOpens = 0;
  platform::SystemCallOverride countOpens(
      platform::g_systemCalls.open, [](const char* path, int flags, mode_t mode) {
        if (std::string_view(path).find(".strings.xml") != std::string_view::npos) ++catalogOpens;
        return platform::OpenWithMode(path, flags, mode);
      });
  std::string text;
  ASSERT_TRUE(RenderNow(text));
  EXPECT_EQ(text, "1           Plain text\r\n3           Plain text\r\n");
  // enu-u<i>.x and enu-u<i> for each, enu-r.plain and enu-r for the known one.
  EXPECT_EQ(catalogOpens, 2 * 2000 + 2);
  EXPECT_TRUE(trace_.HasLine("Unable to load id 'u1999.x', edition '', line 4001"));
}

TEST_F(RenderFile, AFifoOrALinkInPlaceOfTheFileIsNotRendered) {
  machine_.WriteFile("secret", "0 T:1 r.value - \"v=root only\"\n");
  const std::string path = machine_.Path(file_);
  std::string text;
  std::filesystem::create_symlink(machine_.Path("secret"), path);
  EXPECT_FALSE(RenderNow(text));
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  EXPECT_FALSE(RenderNow(text));  // a blocking open would hang here
  EXPECT_EQ(text, "");
}

}  // namespace

}  // namespace gw::diagnostics
