// Diagnostic text rendering: the lines of a test's diagnostic file turned into readable
// text through the message catalog. This is the header the Working dialog builds on.
//
// Line syntax: "<level> <prefix>:<time> <identifier> <edition or -> "name=value" ...",
// values XML-escaped. A rendered line is the time (9 columns), three spaces and the
// expanded template of the identifier.
#pragma once

#include <string>
#include <string_view>

namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest

namespace gw::diagnostics {

class MessageCatalog;

// A rendered line holds at most this many bytes (a longer one is cut at a character).
inline constexpr std::size_t kRenderedLineBuffer = 2000;

// Renders the whole diagnostic file of the test when it changed since the last call,
// with the catalogs and tools beside the running program, in the install language. True
// with `text` (lines ending in CR LF); false, with `text` empty, when there is no file
// name, nothing new or the file cannot be read.
bool RenderDiagFile(conntest::ConnectionTest& test, std::string& text);
// The same with the catalog and tools folder and the language given.
bool RenderDiagFileIn(conntest::ConnectionTest& test, std::string_view folder,
                      std::string_view language, std::string& text);

// Renders one line (white space at its end is ignored). The rendered line lives in a
// buffer of the calling thread until its next call; empty when the line yields nothing
// (the trace log says why, naming `lineNumber`); a rendered line never is, it has its time
// columns. A NUL byte in a value shows as "&#x00;", the way XML escaping shows the other
// control characters, and never ends the line early.
std::string_view RenderLine(MessageCatalog& catalog, std::string_view line, int lineNumber);

// Splits "name = value" (white space around both trimmed) and decodes the XML-escaped
// value. 0, or 1 with `message` saying why (empty for a malformed reference in the value).
int DecodeNameValue(std::string_view text, std::string& name, std::string& value,
                    const char** message);

}  // namespace gw::diagnostics
