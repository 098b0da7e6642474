// Reading the stored-credentials file.
#include "enrol/stored_credentials.h"

#include <cstdio>
#include <memory>

#include "http/base64.h"
#include "platform/stdio_file.h"

namespace {

constexpr unsigned kLineSize = 4160;  // at most 4159 characters of the first line
constexpr unsigned kFirstTextByte = 7;
constexpr unsigned kTextByteStride = 16;


}  // namespace

void ReadStoredCredentials(const char* path, std::string& user, std::string& password) {
  char line[kLineSize] = {};
  if (platform::StdioFile file(std::fopen(path, "r")); file) {
    if (std::fgets(line, sizeof line, file.get()) == nullptr) line[0] = '\0';
  }

  unsigned char decoded[kLineSize] = {};
  unsigned count = sizeof decoded;
  Base64Decode(decoded, &count, line, 0);
  // 4159 characters decode to fewer bytes than the buffer holds; the bound is kept anyway.
  if (count > sizeof decoded) count = sizeof decoded;

  std::string text;
  if (count > 0 && decoded[0] != 0) {
    // The collected bytes form a text: a NUL among them ends it.
    for (unsigned offset = kFirstTextByte; offset < count && decoded[offset] != 0;
         offset += kTextByteStride) {
      text += static_cast<char>(decoded[offset]);
    }
  }

  const std::string::size_type colon = text.find(':');
  if (colon == std::string::npos) {
    user = text;
    password = text;
  } else {
    user = text.substr(0, colon);
    password = text.substr(colon + 1);
  }
}
