// The "[CVFW]" inventory section and the "[CA]" list appended to the request and key files.
#include "enrol/inventory_sections.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "gateway/agent_paths.h"
#include "gateway/file_finder.h"
#include "platform/path.h"
#include "platform/files.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr const char* kInventorySectionHeader = "[CVFW]";
constexpr const char* kCAListHeader = "[CA]";
constexpr const char* kSectionLineEnd = "\r\n";
constexpr const char* kCAFilePattern = "*.0";


bool HasLineBreak(const std::string& value) {
  return value.find_first_of("\r\n") != std::string::npos;
}

void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += kSectionLineEnd;
}

}  // namespace

// The section is built in a local string and moved into `text` only after every value has passed
// the line-break check, which is what leaves `text` untouched on failure.
bool FormatInventorySection(const InventoryValues& values, std::string& text) {
  const std::pair<const char*, const std::string*> lines[] = {
      {"Key=", &values.keyName},       {"Organization=", &values.organization},
      {"Computer=", &values.computer}, {"Hash=", &values.subjectHash},
      {"Created=", &values.created},   {"Timestamp=", &values.timestamp},
  };
  std::string section;
  AppendLine(section, kInventorySectionHeader);
  // Lines follow the array's order (Key, Organization, Computer, Hash, Created, Timestamp), each
  // as key and value joined, for example "Key=broker".
  for (const auto& [key, value] : lines) {
    // Either a lone CR or a lone LF counts, since each would split the value over two lines of the
    // section.
    if (HasLineBreak(*value)) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "FormatInventorySection() The value of %s holds a line break", key);
      return false;
    }
    AppendLine(section, key + *value);
  }
  text = std::move(section);
  return true;
}

std::string FormatCAList(const char* caFolder) {
  std::string text;
  AppendLine(text, kCAListHeader);
  gateway::FileFinder finder;
  finder.SetNamesOnly(true);
  char name[platform::kPathSize] = {};
  // A nonzero FindFirst means no matching entry or no folder, and the header alone is then the
  // whole list.
  if (finder.FindFirst(caFolder, kCAFilePattern, name) != 0) return text;
  do {
    // A file name may hold a line break on this system; it cannot be listed as one line.
    if (HasLineBreak(name)) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "FormatCAList() Skipped a file name with a line break");
      // In a do-while, `continue` jumps to the condition, so FindNext still runs and the loop
      // moves past the skipped name.
      continue;
    }
    // A CA file named "a1b2c3d4.0" gives the line "a1b2c3d4.0=1".
    AppendLine(text, std::string(name) + "=1");
  } while (finder.FindNext(name) == 0);
  finder.Close();
  return text;
}

int AppendSectionText(const char* path, const std::string& text) {
  if (path == nullptr) return 1;
  const std::unique_ptr<platform::File> file =
      platform::File::Open(path, platform::FileMode::Append);
  if (!file) return 1;
  // Write's result is held aside, so Close still runs after a failed write and the file is not
  // left open.
  const bool written = file->Write(text);
  // A failing close is a failed write too.
  return file->Close() && written ? 0 : 1;
}

}  // namespace gw::enrol
