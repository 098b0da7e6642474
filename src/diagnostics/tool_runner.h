// External tools that a catalog template runs ("%name:execute(tool)%"): found in the
// catalog's tools folder, given the language, the reference name and the event's
// parameters as arguments, and read for at most 3 seconds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw::diagnostics {

class MessageCatalog;

// How long a tool may run; what it wrote by then is its output.
inline constexpr unsigned kToolWaitMs = 3000;
// A tool's output is cut at this many bytes (where a character ends), well below the
// expansion limit, so that the rest of the template still fits beside it.
inline constexpr std::size_t kMaxToolOutput = 16 * 1024;

// Runs the tool named `tool` (a bare name: one with '/' or '\' is refused before the disk
// is looked at) from the tools folder: the file of that name when it is executable,
// else that name + ".sh" run by /bin/sh. Its arguments: -g <language> (when set),
// -n <name> (when set), then -p <name>=<XML-escaped value> for each parameter. Its output
// is appended to `out`. 0 when a tool ran, 1 when none could be run.
int RunTool(const MessageCatalog& catalog, std::string& out, std::string_view name,
            std::string_view tool);

// Starts the program (arguments[0] a path) and appends what it wrote within the wait to
// `out`, at most kMaxToolOutput bytes. A program still running then is ended and reaped. 0 started, 1 not started.
int RunAndCapture(std::string& out, const std::vector<std::string>& arguments);

}  // namespace gw::diagnostics
