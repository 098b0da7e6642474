// Sends the process trace log to a file of the test's own for the fixture's lifetime, and
// reads it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class CapturedTrace {
 public:
  explicit CapturedTrace(std::string path);
  ~CapturedTrace();
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

  // The file's bytes as written.
  std::string Text() const;
  // Its lines without their time stamps.
  std::vector<std::string> Lines() const;
  // True when some line, time stamp removed, ends in `line`.
  bool HasLine(std::string_view line) const;

 private:
  std::string path_;
  std::string savedPath_;
};

}  // namespace test_support
