// The registry file: decoding, logical lines, keys and values, and lookups in the file.
#include "platform/registry_file.h"

#include <optional>
#include <vector>

#include <cstring>

#include "platform/files.h"
#include "platform/machine_root.h"
#include "platform/unicode_text.h"

namespace gw::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// ---- Stage 1: the file's bytes as UTF-8 text -------------------------------------------

// An odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Each pair of bytes is one code unit, low byte first: 0x41,0x00 gives u'A'; the bound i + 1 <
  // size is what drops an odd last byte.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return Utf16ToUtf8(units);
}

// A file that starts with the UTF-16LE mark is decoded from UTF-16LE; a UTF-8 mark is only
// stripped, and a file with neither mark is taken as UTF-8 as it is.
std::string DecodeToUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeBom)) return Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  return std::string(bytes);
}

// ---- Stage 2: logical lines ------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Physical lines trimmed of surrounding blanks; a line (other than a comment) that ends
// in '\' goes on with the next one.
std::vector<std::string> LogicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const auto end = text.find('\n');
    line += Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The test looks at the start of the whole joined line, and a '\' on the last physical line
    // stays because no line follows; e.g. "hex:01,\" then "  02" join as "hex:01,02".
    if (!line.empty() && line.back() == '\\' && line.front() != ';' && !text.empty()) {
      line.pop_back();
      continue;
    }
    lines.push_back(std::move(line));
    line.clear();
  }
  return lines;
}

// ---- Stage 3: entries ------------------------------------------------------------------

struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool AtEnd() const { return at >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[at]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text[at])) ++at;
  }
  bool Take(char expected) {
    // The AtEnd test keeps Take('\0') from stepping past the end, since Peek also gives '\0'
    // there.
    if (Peek() != expected || AtEnd()) return false;
    ++at;
    return true;
  }
  // Takes `word` compared without regard to ASCII case.
  bool TakeWord(std::string_view word) {
    // Only the input is lowered, so `word` must be written in lower case; at never exceeds the
    // text's size, so the subtraction cannot wrap.
    if (text.size() - at < word.size() || LowerAscii(text.substr(at, word.size())) != word) {
      return false;
    }
    at += word.size();
    return true;
  }
};

// A quoted text with \\ and \" escapes, the cursor on its opening quote.
bool TakeQuoted(Cursor& cursor, std::string& out) {
  if (!cursor.Take('"')) return false;
  out.clear();
  while (!cursor.AtEnd()) {
    const char c = cursor.text[cursor.at++];
    if (c == '"') return true;
    if (c == '\\') {
      const char next = cursor.Peek();
      // Any other escape, or a '\' at the end of the line, fails the whole text; the file's a\\b
      // yields a\b.
      if (next != '\\' && next != '"') return false;
      ++cursor.at;
      out += next;
    } else {
      out += c;
    }
  }
  return false;  // no closing quote
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One to `maxDigits` hex digits.
bool TakeHexNumber(Cursor& cursor, std::size_t maxDigits, std::uint32_t& value) {
  value = 0;
  std::size_t digits = 0;
  while (HexDigit(cursor.Peek()) >= 0) {
    // Digits beyond maxDigits fail rather than being cut, so "dword:000000001" (9 digits) is
    // rejected; at most 8 digits fit the 32 bits of value.
    if (++digits > maxDigits) return false;
    value = (value << 4) | static_cast<std::uint32_t>(HexDigit(cursor.text[cursor.at++]));
  }
  return digits > 0;
}

// "00,1f, a0": comma-separated bytes, possibly none.
bool TakeByteList(Cursor& cursor, std::string& bytes) {
  bytes.clear();
  cursor.SkipBlanks();
  if (cursor.AtEnd()) return true;
  do {
    cursor.SkipBlanks();
    std::uint32_t byte = 0;
    if (!TakeHexNumber(cursor, 2, byte)) return false;
    bytes += static_cast<char>(byte);
    cursor.SkipBlanks();
  } while (cursor.Take(','));
  // The list must end the line: a trailing comma fails at the next TakeHexNumber, and stray text
  // after the last byte fails here; "hex:" alone gives zero bytes.
  return cursor.AtEnd();
}

// Texts end in their NUL, multi-texts in two.
void TerminateText(std::uint32_t type, std::string& data) {
  // NULs already at the end count toward the wanted ones: a multi-text "a\0" gets one more NUL, an
  // empty String gets one.
  const std::size_t wanted = type == static_cast<std::uint32_t>(RegistryType::MultiString) ? 2 : 1;
  std::size_t trailing = 0;
  while (trailing < data.size() && data[data.size() - 1 - trailing] == '\0') ++trailing;
  if (trailing < wanted) data.append(wanted - trailing, '\0');
}

bool IsTextType(std::uint32_t type) {
  return type == static_cast<std::uint32_t>(RegistryType::String) ||
         type == static_cast<std::uint32_t>(RegistryType::ExpandString) ||
         type == static_cast<std::uint32_t>(RegistryType::MultiString);
}

class EntryReader {
 public:
  explicit EntryReader(bool wideHexTexts) : wideHexTexts_(wideHexTexts) {}

  void Read(std::string_view line) {
    // Value lines count only under a key line that was read successfully; lines of any other form
    // are ignored.
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[') {
      ReadKeyLine(line);
    } else if (currentKey_ && (line.front() == '"' || line.front() == '@')) {
      ReadValueLine(line);
    }
  }

  RegistryContent Take() { return std::move(content_); }

 private:
  void ReadKeyLine(std::string_view line) {
    // Reset first, so values after a malformed, unknown-hive or removing key line are dropped
    // rather than filed under the previous key.
    currentKey_.reset();
    if (line.back() != ']') return;
    // Read has seen '[' at the front and ']' was just checked, so the line has at least two
    // characters; "[]" gives an empty path whose hive name matches neither hive.
    std::string_view path = line.substr(1, line.size() - 2);
    const bool remove = path.starts_with('-');
    if (remove) path.remove_prefix(1);
    const auto split = path.find('\\');
    // Only the part before the first '\' names the hive, compared without ASCII case; keys of any
    // other hive are skipped together with their values.
    const std::string hiveName = LowerAscii(path.substr(0, split));
    const std::string_view below =
        split == std::string_view::npos ? std::string_view() : path.substr(split + 1);
    std::optional<RegistryHive> hive;
    if (hiveName == "hkey_local_machine") hive = RegistryHive::LocalMachine;
    if (hiveName == "hkey_current_user") hive = RegistryHive::CurrentUser;
    if (!hive) return;
    const std::string key = StoredKeyName(*hive, below);
    if (remove) {
      // A key goes with every key below it.
      content_.erase(key);
      // Matching "key\" rather than "key" spares a sibling such as "lm\ab" when "lm\a" goes; keys
      // with that prefix sort together from lower_bound on, so the loop stops at the first that
      // lacks it.
      const std::string under = key + '\\';
      for (auto it = content_.lower_bound(under);
           it != content_.end() && it->first.starts_with(under);) {
        it = content_.erase(it);
      }
      return;
    }
    // Creates the key if needed, so a key line without values still exists; a key named again
    // keeps its earlier values and gains the new ones.
    content_[key];
    currentKey_ = key;
  }

  void ReadValueLine(std::string_view line) {
    Cursor cursor{line};
    std::string name;
    // "@" leaves the name empty, the same stored name as a value written with empty quotes.
    if (!cursor.Take('@') && !TakeQuoted(cursor, name)) return;
    cursor.SkipBlanks();
    if (!cursor.Take('=')) return;
    cursor.SkipBlanks();
    StoredKey& values = content_[*currentKey_];
    // Names are stored lowered, as keys are, so lookups ignore ASCII case.
    const std::string storedName = LowerAscii(name);
    if (cursor.Take('-')) {
      cursor.SkipBlanks();
      // The '-' must end the line to delete; "=-x" leaves the value as it was, and malformed data
      // below likewise keeps an earlier value.
      if (cursor.AtEnd()) values.erase(storedName);
      return;
    }
    std::optional<StoredValue> value = ReadData(cursor);
    if (value) values[storedName] = std::move(*value);
  }

  std::optional<StoredValue> ReadData(Cursor& cursor) const {
    StoredValue value{};
    if (cursor.Peek() == '"') {
      if (!TakeQuoted(cursor, value.data)) return std::nullopt;
      cursor.SkipBlanks();
      if (!cursor.AtEnd()) return std::nullopt;
      value.type = static_cast<std::uint32_t>(RegistryType::String);
      value.data += '\0';
      return value;
    }
    if (cursor.TakeWord("dword:")) {
      std::uint32_t number = 0;
      if (!TakeHexNumber(cursor, 8, number)) return std::nullopt;
      cursor.SkipBlanks();
      if (!cursor.AtEnd()) return std::nullopt;
      value.type = static_cast<std::uint32_t>(RegistryType::Dword);
      // The number is stored as its four bytes in host order: "dword:0000002a" stores 42.
      value.data.assign(reinterpret_cast<const char*>(&number), sizeof number);
      return value;
    }
    if (!cursor.TakeWord("hex")) return std::nullopt;
    // Plain "hex:" is Binary; "hex(n):" takes n as the type, so hex(2) is ExpandString and a
    // number outside the enum is stored as it is.
    value.type = static_cast<std::uint32_t>(RegistryType::Binary);
    if (cursor.Take('(')) {
      if (!TakeHexNumber(cursor, 8, value.type) || !cursor.Take(')')) return std::nullopt;
    }
    if (!cursor.Take(':') || !TakeByteList(cursor, value.data)) return std::nullopt;
    if (IsTextType(value.type)) {
      // TerminateText runs after the UTF-16LE bytes of a version 5 file are turned into UTF-8, so
      // the NULs it counts are those of the UTF-8 text.
      if (wideHexTexts_) value.data = Utf16LeToUtf8(value.data);
      TerminateText(value.type, value.data);
    }
    return value;
  }

  const bool wideHexTexts_;
  RegistryContent content_;
  std::optional<std::string> currentKey_;
};

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Trailing '\' are dropped and the path is lowered behind "lm" or "cu": LocalMachine with
// "SOFTWARE\App\" gives "lm\software\app"; an empty path names the hive itself, "lm".
std::string StoredKeyName(RegistryHive hive, std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  std::string key = hive == RegistryHive::LocalMachine ? "lm" : "cu";
  if (!keyPath.empty()) key += '\\' + LowerAscii(keyPath);
  return key;
}

RegistryContent ParseRegistryFile(std::string_view bytes) {
  if (bytes.size() > kMaxRegistryFileBytes) return {};
  const std::vector<std::string> lines = LogicalLines(DecodeToUtf8(bytes));
  if (lines.empty()) return {};
  // Version 5 files hold the texts of hex(1), hex(2) and hex(7) as UTF-16LE; the older
  // REGEDIT4 files hold them in the system code page, which is UTF-8 here.
  const bool version5 = lines.front() == "Windows Registry Editor Version 5.00";
  // The header must be the first logical line exactly, with case, once the mark and surrounding
  // blanks are gone; entries are read from the second line on.
  if (!version5 && lines.front() != "REGEDIT4") return {};
  EntryReader reader(version5);
  for (std::size_t i = 1; i < lines.size(); ++i) reader.Read(lines[i]);
  return reader.Take();
}

// ---- Lookups in the machine root's registry file ----------------------------------------

namespace {

// A missing or unreadable file is an empty registry.
RegistryContent LoadRegistry() {
  std::string bytes;
  if (!ReadWholeFile(RegistryFilePath().c_str(), kMaxRegistryFileBytes, bytes)) return {};
  return ParseRegistryFile(bytes);
}

}  // namespace

bool ReadRegistryFileValue(RegistryHive hive, const char* keyPath, const char* valueName,
                           void* buffer, unsigned* size, RegistryType* type) {
  if (keyPath == nullptr || size == nullptr) return false;
  const RegistryContent content = LoadRegistry();
  const auto key = content.find(StoredKeyName(hive, keyPath));
  if (key == content.end()) return false;
  // A null valueName becomes "", the stored name of the "@" default value.
  const auto value = key->second.find(LowerAscii(valueName != nullptr ? valueName : ""));
  if (value == key->second.end()) return false;
  const std::string& data = value->second.data;
  if (buffer != nullptr) {
    // Too small a buffer gives false with *size left as the caller set it; a call with a null
    // buffer is the way to learn the size needed.
    if (data.size() > *size) return false;
    std::memcpy(buffer, data.data(), data.size());
  }
  *size = static_cast<unsigned>(data.size());
  if (type != nullptr) *type = static_cast<RegistryType>(value->second.type);
  return true;
}

bool RegistryFileKeyExists(RegistryHive hive, const char* keyPath) {
  if (keyPath == nullptr) return false;
  const RegistryContent content = LoadRegistry();
  const std::string key = StoredKeyName(hive, keyPath);
  if (content.contains(key)) return true;
  // A key named in the file brings the keys above it into being.
  const std::string under = key + '\\';
  const auto below = content.lower_bound(under);
  // E.g. a file naming only [HKEY_LOCAL_MACHINE\A\B] stores "lm\a\b", and "A" exists because
  // "lm\a\" is a prefix of it; lower_bound lands on the first such key when there is one.
  return below != content.end() && below->first.starts_with(under);
}

}  // namespace gw::platform
