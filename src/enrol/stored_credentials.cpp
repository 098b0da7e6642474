// Reading the stored-credentials file.
#include "enrol/stored_credentials.h"

#include <memory>

#include "http/base64.h"
#include "platform/files.h"
#include "platform/text.h"

namespace gw::enrol {

namespace {

constexpr unsigned kLineSize = 4160;  // at most 4159 characters of the first line
// The file holds one short line; the bound keeps a stray huge file out of memory.
constexpr std::size_t kFileLimit = 1024u * 1024;
constexpr unsigned kFirstTextByte = 7;
constexpr unsigned kTextByteStride = 16;


}  // namespace

void ReadStoredCredentials(const char* path, std::string& user, std::string& password) {
  // Only the first line counts, read as far as kLineSize allows.
  std::string content;
  std::string line;
  if (platform::ReadWholeFile(path, kFileLimit, content)) {
    std::string_view rest(content);
    platform::TakeLine(rest, kLineSize, line);
  }

  unsigned char decoded[kLineSize] = {};
  unsigned count = sizeof decoded;
  http::Base64Decode(decoded, &count, line.c_str(), 0);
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

}  // namespace gw::enrol
