// The trace log captured in a file of the test's own.
#include "support/captured_trace.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "shell/trace_log.h"

namespace test_support {

// The process log's path is saved before it is redirected, so the destructor can point the log
// back at the file it used before this capture began.
CapturedTrace::CapturedTrace(std::string path)
    : path_(std::move(path)), savedPath_(gw::shell::TraceLog::Process().GetPath()) {
  gw::shell::TraceLog::Process().SetPath(path_.c_str());
}

CapturedTrace::~CapturedTrace() { gw::shell::TraceLog::Process().SetPath(savedPath_.c_str()); }

std::string CapturedTrace::Text() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> CapturedTrace::Lines() const {
  // Only a stamp at the very start of a line is removed, and only once, so a line written without
  // a stamp stays whole.
  static const std::regex timeStamp(
      R"(^[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  std::istringstream log(Text());
  for (std::string line; std::getline(log, line);) {
    lines.push_back(
        std::regex_replace(line, timeStamp, "", std::regex_constants::format_first_only));
  }
  return lines;
}

bool CapturedTrace::HasLine(std::string_view line) const {
  for (const std::string& each : Lines()) {
    // A suffix match: the size check keeps compare from reaching before the start of a line
    // shorter than the text sought.
    if (each.size() >= line.size() &&
        each.compare(each.size() - line.size(), line.size(), line) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace test_support
