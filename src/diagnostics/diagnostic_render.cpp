// Rendering of a test's diagnostic file, line by line, into readable text.
#include "diagnostics/diagnostic_render.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "conntest/diagnostic_file.h"
#include "diagnostics/catalog_language.h"
#include "diagnostics/identifier_syntax.h"
#include "diagnostics/message_catalog.h"
#include "diagnostics/template_expansion.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/system_info.h"
#include "platform/unicode_text.h"
#include "shell/trace_log.h"
#include "platform/text.h"
#include "xml/xml_text.h"

namespace gw::diagnostics {

namespace {

// The time stamp takes exactly this many columns.
constexpr std::size_t kTimeColumns = 9;

// A test's diagnostic file holds a few dozen lines; a larger one than this is not a
// relay's and is not rendered (nor read into memory).
constexpr std::size_t kMaxDiagFileBytes = 16 * 1024 * 1024;

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && platform::IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && platform::IsWhiteSpace(text.front())) text.remove_prefix(1);
  return text;
}

// The next white-space separated field of `rest`, which moves past it; empty at the end.
std::string_view NextField(std::string_view& rest) {
  rest = TrimStart(rest);
  std::size_t end = 0;
  while (end < rest.size() && !platform::IsWhiteSpace(rest[end])) ++end;
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

// Text that is not valid UTF-8 made valid: sequences pass, a byte that forms none shows as
// the character of the same value (what converting through 16-bit text gives on a UTF-8
// system).
std::string AsValidUtf8(std::string_view text) {
  std::u16string units;
  xml::Utf8ToWide(units, text);
  return platform::Utf16ToUtf8(units);
}

// A trace line about the line's identifier and edition (the format takes them and the
// line number); the texts are copied to end them with a NUL.
void TraceLineOf(const char* format, std::string_view id, std::string_view edition,
                 int lineNumber) {
  const std::string idText(id);
  const std::string editionText(edition);
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, format, idText.c_str(), editionText.c_str(),
                          lineNumber);
}

// Appends `text` with each NUL byte as the character reference "&#x00;": the rendered
// text goes on to the dialog as a C string, which a NUL would end.
void AppendShowingNul(std::string& out, std::string_view text) {
  for (std::size_t nul; (nul = text.find('\0')) != std::string_view::npos;) {
    out += text.substr(0, nul);
    out += "&#x00;";
    text.remove_prefix(nul + 1);
  }
  out += text;
}

// The folder of the running program with its trailing '/'; empty when unknown.
std::string ProgramFolder() {
  char path[platform::kPathSize];
  if (!platform::ExecutablePath(path, sizeof path)) return "";
  return platform::FolderOf(path[0] == '"' ? path + 1 : path);
}

}  // namespace

int DecodeNameValue(std::string_view text, std::string& name, std::string& value,
                    const char** message) {
  name.clear();
  value.clear();
  const char* why = "";
  if (message == nullptr) message = &why;
  text = TrimEnd(TrimStart(text));
  if (text.empty()) {
    *message = "name=value argument not found";
    return 1;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    name = text;
    *message = "Value not found in name=value pair";
    return 1;
  }
  name = TrimEnd(text.substr(0, equals));
  const std::string_view encoded = TrimStart(text.substr(equals + 1));
  if (ValidateName(name, message) != 0) {
    value = encoded;
    return 1;
  }
  if (xml::XmlDecode(value, encoded) != 0) {
    *message = "";
    value = encoded;
    return 1;
  }
  return 0;
}

std::string_view RenderLine(MessageCatalog& catalog, std::string_view line, int lineNumber) {
  std::string_view rest = TrimEnd(line);
  catalog.ResetParameters();

  NextField(rest);  // the level
  const std::string_view stampField = NextField(rest);
  const std::string_view id = NextField(rest);
  std::string_view edition = NextField(rest);
  if (edition.empty()) return {};
  if (edition == "-") edition = {};
  // A second field without ':' gives an empty time stamp.
  const std::size_t colon = stampField.find(':');
  const std::string_view stamp =
      colon == std::string_view::npos ? std::string_view() : stampField.substr(colon + 1);

  // Kept from line to line for their memory, as the parameters themselves are.
  thread_local std::string expanded, shown;
  for (rest = TrimStart(rest); !rest.empty(); rest = TrimStart(rest)) {
    if (rest.front() == '"') rest.remove_prefix(1);
    const std::size_t quote = rest.find('"');
    const std::string_view parameter = rest.substr(0, quote);
    rest.remove_prefix(quote == std::string_view::npos ? rest.size() : quote + 1);
    const char* message = "";
    // Decoded straight into the catalog's storage for it.
    CatalogParameter& decoded = catalog.NextParameter();
    if (DecodeNameValue(parameter, decoded.name, decoded.value, &message) != 0) {
      shell::TraceLog::Printf(
          shell::LOG_STAMPED_LINE,
          "Error decodeding name value pair on line %d name=%s value=%s error=%s", lineNumber,
          decoded.name.c_str(), decoded.value.c_str(), message);
      return {};
    }
    catalog.AddNextParameter();
  }

  const std::optional<std::string_view> templateText = catalog.FindCatalogString(id, edition);
  if (!templateText) {
    TraceLineOf("Unable to load id '%s', edition '%s', line %d", id, edition, lineNumber);
    return {};
  }
  const int rc = ExpandCatalogTemplate(catalog, *templateText, expanded);
  if (rc < 0) {
    TraceLineOf("Fatal error rendering id '%s', edition '%s', line %d", id, edition, lineNumber);
    return {};
  }
  if (rc > 0) TraceLineOf("Error rendering id '%s', edition '%s', line %d", id, edition, lineNumber);
  // The time stamp left-aligned in exactly nine columns, three spaces, the text.
  shown.clear();
  AppendShowingNul(shown, stamp.substr(0, kTimeColumns));
  if (shown.size() < kTimeColumns) shown.resize(kTimeColumns, ' ');
  shown += "   ";
  AppendShowingNul(shown, expanded);
  if (!platform::IsValidUtf8(shown)) shown = AsValidUtf8(shown);
  // The line is cut to the buffer's size where a character ends, and stays in `shown`.
  shown.resize(platform::Utf8PrefixLength(shown, kRenderedLineBuffer - 1));
  return shown;
}

bool RenderDiagFileIn(conntest::ConnectionTest& test, std::string_view folder,
                      std::string_view language, std::string& text) {
  text.clear();
  char path[platform::kPathSize];
  if (!conntest::GetDiagFileName(test, path, sizeof path) || !conntest::DiagFileGrew(test, path))
    return false;
  MessageCatalog catalog;
  catalog.SetCatalogFolder(folder);
  catalog.SetToolsFolder(folder);
  catalog.SetLanguage(language);
  // Opened as the growth test opens it: a link or a FIFO planted at the predictable name in
  // the shared folder is refused, never followed or waited on.
  const std::unique_ptr<platform::File> file =
      platform::OpenRegularFile(path, platform::FileMode::Read);
  std::string content;
  if (!file || !file->ReadAll(kMaxDiagFileBytes, content)) return false;
  // Rendered lines are about as long as the lines they come from.
  text.reserve(content.size() + content.size() / 4);
  // A line longer than the buffer arrives in pieces, each rendered as a line of its own.
  std::string_view rest(content);
  std::string_view piece;
  int lineNumber = 0;
  while (platform::TakeLine(rest, kRenderedLineBuffer, piece)) {
    ++lineNumber;
    const std::string_view rendered = RenderLine(catalog, piece, lineNumber);
    if (!rendered.empty()) {
      text += rendered;
      text += "\r\n";
    }
  }
  return true;
}

bool RenderDiagFile(conntest::ConnectionTest& test, std::string& text) {
  const std::string folder = ProgramFolder();
  return RenderDiagFileIn(test, folder, GetInstallLanguage(), text);
}

}  // namespace gw::diagnostics
