// The device's inventory id, read from DIVAVOZ.CFG or the registry.
#include "enrol/device_identity.h"

#include <cstring>
#include <memory>

#include "platform/platform.h"

namespace gw::enrol {

namespace {

constexpr const char* kInventoryFileName = "DIVAVOZ.CFG";
constexpr const char* kDeviceIdMarker = "Device ID";
constexpr const char* kLocalDirVariable = "CVFW_LOCAL_DIR";
// The variable is read into at most 246 characters; a longer value counts as unset.
constexpr unsigned kLocalDirSize = 247;
// Lines of DIVAVOZ.CFG are read up to 1023 bytes each.
constexpr unsigned kLineSize = 1024;  // lines are read in pieces of at most 1023 bytes
// The inventory file is a few kilobytes; the bound keeps a stray huge file out of memory.
constexpr std::size_t kInventoryFileLimit = 16u * 1024 * 1024;
// Room for "{", the 36-character GUID, "}" and the terminator, with a margin.
constexpr unsigned kRegistryIdMinimumSize = 40;
constexpr const char* kCommonApiKey = "SOFTWARE\\Corvane\\Common Api";
constexpr const char* kLegacyCommonApiKey = "SOFTWARE\\Marlo\\Corvane\\Common Api";
constexpr const char* kUniqueIdValue = "UniqueID";


int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// DIVAVOZ.CFG as CVFW_LOCAL_DIR names it: the value itself when it names the file,
// otherwise the file in that folder. False when the variable is unset, empty or too long.
bool LocalDirInventoryFile(std::string& path) {
  char value[kLocalDirSize] = {};
  if (!platform::GetEnvironmentText(kLocalDirVariable, value, sizeof value) || value[0] == 0)
    return false;
  path = value;
  if (path.find(kInventoryFileName) != std::string::npos) return true;
  if (path.back() != '/') path += '/';
  path += kInventoryFileName;
  return true;
}

// The value of a "Device ID" line: after the marker, white space, one optional '=' and
// white space, with trailing white space removed. Empty when the line has none.
std::string DeviceIdValueOf(const char* line) {
  const char* marker = std::strstr(line, kDeviceIdMarker);
  if (marker == nullptr) return {};
  const char* value = marker + std::strlen(kDeviceIdMarker);
  while (platform::IsWhiteSpace(*value)) ++value;
  if (*value == '=') ++value;
  while (platform::IsWhiteSpace(*value)) ++value;
  std::string result(value);
  while (!result.empty() && platform::IsWhiteSpace(result.back())) result.pop_back();
  return result;
}

// The first GUID found after a '{' on a "Device ID" line of the file.
bool GuidFromInventoryFile(const std::string& path, unsigned char* bytes) {
  std::string content;
  if (!platform::ReadWholeFile(path.c_str(), kInventoryFileLimit, content)) return false;
  std::string_view rest(content);
  std::string line;
  while (platform::TakeLine(rest, kLineSize, line)) {
    if (std::strstr(line.c_str(), kDeviceIdMarker) == nullptr) continue;
    const char* brace = std::strchr(line.c_str(), '{');
    if (brace != nullptr && ParseGuidText(bytes, brace) == 0) return true;
  }
  return false;
}

bool GuidFromRegistry(unsigned char* bytes) {
  const auto hive = platform::RegistryHive::LocalMachine;
  const char* key = kCommonApiKey;
  if (!platform::RegistryKeyExists(hive, key)) {
    key = kLegacyCommonApiKey;
    if (!platform::RegistryKeyExists(hive, key)) return false;
  }
  // A shorter value would leave bytes of the GUID unset: only a whole one counts.
  unsigned size = kGuidBytes;
  return platform::ReadRegistryValue(hive, key, kUniqueIdValue, bytes, &size, nullptr) &&
         size == kGuidBytes;
}

}  // namespace

std::string FindFirstFixedDrive() { return platform::FirstFixedDriveRoot(); }

int ReadDeviceIdValue(char* out, unsigned size, const char* path) {
  if (out == nullptr || size == 0 || path == nullptr) return 1;
  std::string content;
  if (!platform::ReadWholeFile(path, kInventoryFileLimit, content)) return 1;
  std::string_view rest(content);
  std::string line;
  while (platform::TakeLine(rest, kLineSize, line)) {
    const std::string value = DeviceIdValueOf(line.c_str());
    if (value.empty()) continue;
    platform::CopyBounded(out, size, value);
    return 0;
  }
  return 1;
}

int GetDeviceGuid(unsigned char* bytes, char* text) {
  unsigned char guid[kGuidBytes];
  std::string path;
  if (!LocalDirInventoryFile(path)) path = FindFirstFixedDrive() + kInventoryFileName;
  if (!GuidFromInventoryFile(path, guid) && !GuidFromRegistry(guid)) return 1;
  if (bytes != nullptr) std::memcpy(bytes, guid, kGuidBytes);
  if (text != nullptr) FormatGuid(guid, text);
  return 0;
}

int GetInventoryId(char* out, unsigned size) {
  if (out == nullptr || size == 0) return 1;
  if (ReadDeviceIdValue(out, size, (FindFirstFixedDrive() + kInventoryFileName).c_str()) == 0)
    return 0;
  std::string path;
  if (LocalDirInventoryFile(path) && ReadDeviceIdValue(out, size, path.c_str()) == 0) return 0;
  if (size < kRegistryIdMinimumSize) return 1;
  char text[kGuidTextSize];
  if (GetDeviceGuid(nullptr, text) != 0) return 1;
  std::snprintf(out, size, "{%s}", text);
  return 0;
}

std::string DescribeInventoryIdPlaces() {
  std::string places = FindFirstFixedDrive() + kInventoryFileName + ", ";
  std::string localFile;
  places += LocalDirInventoryFile(localFile) ? localFile : std::string(kLocalDirVariable) + " unset";
  return places + ", registry value " + kUniqueIdValue + " under HKEY_LOCAL_MACHINE\\" +
         kCommonApiKey;
}

int ParseGuidText(unsigned char* bytes, const char* text) {
  // At most 39 characters of hexadecimal digits and dashes are taken.
  constexpr int kMaxGuidCharacters = 39;
  if (bytes == nullptr || text == nullptr) return 1;
  while (platform::IsWhiteSpace(*text)) ++text;
  if (*text == '{' || *text == '[') ++text;
  unsigned char parsed[kGuidBytes];
  unsigned count = 0;
  int high = -1;
  for (int i = 0; i < kMaxGuidCharacters && count < kGuidBytes; ++i) {
    const char c = text[i];
    if (c == '-') continue;
    const int value = HexValue(c);
    if (value < 0) break;
    if (high < 0) {
      high = value;
    } else {
      parsed[count++] = static_cast<unsigned char>(high << 4 | value);
      high = -1;
    }
  }
  if (count != kGuidBytes) return 1;
  std::memcpy(bytes, parsed, kGuidBytes);
  return 0;
}

void FormatGuid(const unsigned char* bytes, char* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* cursor = text;
  for (unsigned i = 0; i < kGuidBytes; ++i) {
    *cursor++ = kDigits[bytes[i] >> 4];
    *cursor++ = kDigits[bytes[i] & 0x0F];
    if (i == 3 || i == 5 || i == 7 || i == 9) *cursor++ = '-';
  }
  *cursor = 0;
}

}  // namespace gw::enrol
