// The plain-text sections appended after the PEM text of the request and key files:
// the inventory section "[CVFW]" (key=value lines) and the CA list "[CA]". PEM readers
// ignore text after the PEM block; the core server reads these lines from every agent,
// so they end in CR LF on every platform.
#pragma once

#include <string>

namespace gw::enrol {

struct InventoryValues {
  std::string keyName;       // base name of the request and key files
  std::string organization;  // the device inventory id
  std::string computer;      // the computer name, UTF-8
  std::string subjectHash;   // eight lower-case hexadecimal digits
  std::string created;       // "%Y-%m-%d %H:%M:%S", UTC
  std::string timestamp;     // decimal seconds since 1970
};

// The seven lines of the inventory section. False when a value holds a line break (it
// would add lines of its own to the section); `text` is then untouched.
bool FormatInventorySection(const InventoryValues& values, std::string& text);

// The CA list: the header, then "<name>=1" for each "*.0" entry of `caFolder`, oldest
// first. A missing or empty folder gives the header alone.
std::string FormatCAList(const char* caFolder);

// Appends `text` to the file, creating it when missing. 0 when the file could be opened
// and the whole text written, else 1.
int AppendSectionText(const char* path, const std::string& text);

}  // namespace gw::enrol
