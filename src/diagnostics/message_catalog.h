// The message catalog: finds the text of a diagnostic event identifier in the
// ".strings.xml" files of the user's language (falling back to English), from the most
// specific identifier to its prefixes, and holds the parameters of the event being
// rendered.
//
// Files are named <catalog folder><code>-<identifier prefix>.strings.xml, for example
// enu-internal.httpbase.strings.xml. Each file is read at most once per catalog object;
// one object serves one rendering pass.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics/template_expansion.h"

namespace gw::xml {
class CXmlNode;
}  // namespace gw::xml

namespace gw::diagnostics {

struct CatalogParameter {
  std::string name;
  std::string value;
};

class MessageCatalog {
 public:
  MessageCatalog();
  ~MessageCatalog();
  MessageCatalog(const MessageCatalog&) = delete;
  MessageCatalog& operator=(const MessageCatalog&) = delete;

  void SetLanguage(std::string_view language) {
    language_ = language;
    entries_.clear();
  }
  void SetCatalogFolder(std::string_view folder) {
    catalogFolder_ = folder;
    entries_.clear();
  }
  void SetToolsFolder(std::string_view folder) { toolsFolder_ = folder; }
  const std::string& GetLanguage() const { return language_; }
  const std::string& GetToolsFolder() const { return toolsFolder_; }
  // Set by the parameter "alert_edition"; every nested lookup of a rendering uses it.
  const std::string& GetEdition() const { return edition_; }

  // 0 with `text` set to the template of a "string" or "category" entry, 1 not found.
  int GetCatalogString(std::string_view id, std::string_view edition, std::string& text);
  // The same template without a copy: it lives as long as the catalog's cache. Null when
  // not found.
  std::optional<std::string_view> FindCatalogString(std::string_view id,
                                                    std::string_view edition);
  // 0 with the "alert" entry's "name" attribute and the text of its "detail" child
  // (empty without one), 1 not found.
  int GetAlertText(std::string_view id, std::string_view edition, std::string& detail,
                   std::string& name);
  // Deletes every loaded file, the references parsed in its texts, and clears the edition.
  void ClearCache();
  // The references parsed in the texts of the loaded files.
  ParsedReferences& GetParsedReferences() { return parsedReferences_; }
  // The catalog files tried so far, in the order they were first opened.
  std::vector<std::string> CachedFiles() const;

  // The event's parameters, in line order; several may share a name.
  void AddParameter(std::string_view name, std::string_view value);
  // The next parameter's storage, to be filled in place (its strings keep their memory
  // from earlier lines: a file has thousands); AddNextParameter then adds it.
  CatalogParameter& NextParameter();
  void AddNextParameter();
  // Clears the parameters and the edition.
  void ResetParameters();
  // The first parameter of that name (letter case ignored), or null.
  const CatalogParameter* FindParameter(std::string_view name) const;
  std::span<const CatalogParameter> GetParameters() const {
    return {parameters_.data(), parameterCount_};
  }

 private:
  struct CachedFile {
    std::string path;
    std::unique_ptr<xml::CXmlNode> document;  // null: the file failed to load
    const xml::CXmlNode* identifiers = nullptr;
  };

  const xml::CXmlNode* FindCatalogEntry(std::string_view id, std::string_view edition);
  // The files and entries tried for a valid identifier of `count` components, lower-cased.
  const xml::CXmlNode* SearchCatalogFiles(std::string_view lowered, int count,
                                          std::string_view edition);
  const xml::CXmlNode* LoadCatalogFile(const std::string& path, const char** message);
  const xml::CXmlNode* FindIdentifier(const xml::CXmlNode& identifiers, std::string_view id,
                                      std::string_view edition) const;

  // Loaded files in the order first opened, and where each path lies among them.
  std::vector<CachedFile> cache_;
  std::unordered_map<std::string, std::size_t> cacheIndex_;
  // What each identifier and edition (lower-cased, "id\0edition") was found as: a file
  // of thousands of lines names a few dozen identifiers, each looked up once.
  std::unordered_map<std::string, const xml::CXmlNode*> entries_;
  std::string key_;  // the lookup's key, kept for its memory
  ParsedReferences parsedReferences_;
  // The parameters are the first parameterCount_; the strings after them keep their
  // memory for the next line's parameters (a file has thousands of lines).
  std::vector<CatalogParameter> parameters_;
  std::size_t parameterCount_ = 0;
  std::string language_ = "enu";
  std::string catalogFolder_ = "./";
  std::string toolsFolder_ = "./";
  std::string edition_;
};

}  // namespace gw::diagnostics
