// The message catalog: identifier lookup in the catalog files by language and edition.
#include "diagnostics/message_catalog.h"

#include <algorithm>
#include <optional>

#include "diagnostics/catalog_language.h"
#include "diagnostics/identifier_syntax.h"
#include "platform/path.h"
#include "platform/text.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace gw::diagnostics {

namespace {

constexpr std::size_t kMaxIdentifierCopy = 63;
constexpr int kMaxComponents = 4;

// The value of the element's attribute, or nothing without one.
std::optional<std::string_view> Attribute(const xml::CXmlNode& element, std::string_view name) {
  xml::CXmlNode* found = nullptr;
  // FindAttribute reports success with 0; only then is `found` read, so any other result means the
  // attribute is absent.
  if (element.FindAttribute(&found, name) != 0) return std::nullopt;
  return found->GetValue();
}

}  // namespace

MessageCatalog::MessageCatalog() = default;
MessageCatalog::~MessageCatalog() = default;

int MessageCatalog::GetCatalogString(std::string_view id, std::string_view edition,
                                     std::string& text) {
  // On a miss, `text` is emptied rather than left as it was, and the result is 1.
  const std::optional<std::string_view> found = FindCatalogString(id, edition);
  text.assign(found.value_or(std::string_view()));
  return found ? 0 : 1;
}

std::optional<std::string_view> MessageCatalog::FindCatalogString(std::string_view id,
                                                                  std::string_view edition) {
  const xml::CXmlNode* entry = FindCatalogEntry(id, edition);
  // An "alert" entry found under the id counts as not found here, so ExpandIdList can fall back to
  // GetAlertText for it.
  if (entry == nullptr || (entry->GetName() != "string" && entry->GetName() != "category")) {
    return std::nullopt;
  }
  return entry->GetValue();
}

int MessageCatalog::GetAlertText(std::string_view id, std::string_view edition, std::string& detail,
                                 std::string& name) {
  // Both outputs are cleared first, so each failing return leaves them empty.
  detail.clear();
  name.clear();
  const xml::CXmlNode* entry = FindCatalogEntry(id, edition);
  if (entry == nullptr || entry->GetName() != "alert") return 1;
  const std::optional<std::string_view> alertName = Attribute(*entry, "name");
  // An alert with no "name" counts as not found, even when it has a detail.
  if (alertName == std::nullopt) return 1;
  name = *alertName;
  // Only the first element child named "detail" (letter case ignored) is used; the rest are
  // skipped.
  for (const xml::CXmlNode* child : entry->GetChildren()) {
    if (child->GetType() == xml::XML_ELEMENT &&
        platform::EqualsNoCase(child->GetName(), "detail")) {
      detail = child->GetValue();
      break;
    }
  }
  return 0;
}

// entries_ points into the documents held by cache_, and parsedReferences_ is keyed by addresses
// inside their texts, so they must be cleared together with cache_ or they would dangle.
void MessageCatalog::ClearCache() {
  entries_.clear();
  parsedReferences_.clear();
  cacheIndex_.clear();
  cache_.clear();
  edition_.clear();
}

std::vector<std::string> MessageCatalog::CachedFiles() const {
  std::vector<std::string> paths;
  for (const CachedFile& file : cache_) paths.push_back(file.path);
  return paths;
}

void MessageCatalog::AddParameter(std::string_view name, std::string_view value) {
  CatalogParameter& parameter = NextParameter();
  parameter.name.assign(name);
  parameter.value.assign(value);
  AddNextParameter();
}

CatalogParameter& MessageCatalog::NextParameter() {
  // The vector grows only when every slot is in use; otherwise the slot at parameterCount_ is
  // reused with its old strings. For example, after ResetParameters with 5 slots, the next five
  // parameters reuse them.
  if (parameterCount_ == parameters_.size()) parameters_.emplace_back();
  return parameters_[parameterCount_];
}

void MessageCatalog::AddNextParameter() {
  // This reads the slot the caller just filled. If "alert_edition" appears several times, the last
  // one sets edition_, while FindParameter returns the first.
  const CatalogParameter& parameter = NextParameter();
  if (platform::EqualsNoCase(parameter.name, "alert_edition")) edition_ = parameter.value;
  ++parameterCount_;
}

void MessageCatalog::ResetParameters() {
  // Only the count goes back to zero; the slots stay for reuse.
  parameterCount_ = 0;
  edition_.clear();
}

const CatalogParameter* MessageCatalog::FindParameter(std::string_view name) const {
  // This searches only the active parameters, not the spare slots after them.
  for (const CatalogParameter& parameter : GetParameters()) {
    if (platform::EqualsNoCase(parameter.name, name)) return &parameter;
  }
  return nullptr;
}

const xml::CXmlNode* MessageCatalog::FindCatalogEntry(std::string_view id,
                                                      std::string_view edition) {
  // Longer identifiers are invalid; shorter ones are copied whole.
  if (id.size() > kMaxIdentifierCopy) return nullptr;
  // The key: the identifier and the edition, lower-cased. What it was found as (nothing,
  // for an invalid identifier) is known after its first lookup.
  key_.resize(id.size() + 1 + edition.size());
  // For example, id "Internal.Foo" with edition "Pro" gives "internal.foo\0pro". The '\0' keeps id
  // "ab" with edition "" apart from id "a" with edition "b".
  char* next = key_.data();
  for (const char c : id) *next++ = platform::LowerAscii(c);
  *next++ = '\0';
  for (const char c : edition) *next++ = platform::LowerAscii(c);
  // A cached null is returned without searching again. A file that appears later is not seen until
  // SetLanguage, SetCatalogFolder or ClearCache empties entries_.
  if (const auto known = entries_.find(key_); known != entries_.end()) return known->second;
  // The identifier must have 1 to kMaxComponents components; outside that range it is not looked
  // up.
  const int count = ValidateIdentifier(id);
  const xml::CXmlNode* entry =
      count < 1 || count > kMaxComponents
          ? nullptr
          : SearchCatalogFiles(std::string(key_, 0, id.size()), count, edition);
  // Misses are recorded too, so a failing identifier costs one search per catalog.
  entries_.emplace(key_, entry);
  return entry;
}

const xml::CXmlNode* MessageCatalog::SearchCatalogFiles(std::string_view lowered, int count,
                                                        std::string_view edition) {
  // prefixes[0] is the identifier, each next one drops the last component.
  std::string_view prefixes[kMaxComponents];
  prefixes[0] = lowered;
  for (int i = 1; i < count; ++i) {
    // For example, "internal.httpbase.conn" (count 3) gives "internal.httpbase.conn",
    // "internal.httpbase" and "internal".
    prefixes[i] = prefixes[i - 1].substr(0, prefixes[i - 1].rfind('.'));
  }
  // No folder: the catalog files are looked up relative to the working folder.
  const auto inFolder = [this](const std::string& name) {
    return catalogFolder_.empty() ? name : platform::JoinPath(catalogFolder_, name);
  };
  // A four-component identifier never has a file of its own.
  const int firstFile = count == kMaxComponents ? 1 : 0;

  std::string code = CanonicalLanguage(language_);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      // Prefix i is searched in its own file and in the files of its shorter prefixes, never in a
      // more specific one. For count 3: i=0 tries files 0,1,2; i=1 tries 1,2; i=2 tries 2.
      for (int j = std::max(i, firstFile); j < count; ++j) {
        const std::string path = inFolder(code + "-" + std::string(prefixes[j]) + ".strings.xml");
        const xml::CXmlNode* identifiers = LoadCatalogFile(path, nullptr);
        // A missing or unusable file is skipped; LoadCatalogFile records the failure, so it is not
        // read again.
        if (identifiers == nullptr) continue;
        if (const xml::CXmlNode* entry = FindIdentifier(*identifiers, prefixes[i], edition)) {
          return entry;
        }
      }
    }
    // There is one fallback to English; when the language is already "enu", the loop runs once.
    if (code == "enu") return nullptr;
    code = "enu";
  }
}

const xml::CXmlNode* MessageCatalog::LoadCatalogFile(const std::string& path,
                                                     const char** message) {
  // The index the file will take is recorded before loading, so failed loads are cached too. The
  // identifiers pointer stays valid when cache_ reallocates, because the document lives behind a
  // unique_ptr.
  const auto [where, isNew] = cacheIndex_.try_emplace(path, cache_.size());
  if (!isNew) {
    const CachedFile& file = cache_[where->second];
    // A message is set only for a cached failure; a cached success leaves it untouched.
    if (file.identifiers == nullptr && message != nullptr) *message = "File empty in cache";
    return file.identifiers;
  }
  CachedFile loaded{path, nullptr, nullptr};
  xml::CXmlNode* document = nullptr;
  if (xml::XmlLoadFile(&document, path.c_str(), false, message) == 0) {
    loaded.document.reset(document);
    xml::CXmlNode* identifiers = nullptr;
    if (document->FindElement(&identifiers, "identifiers") == 0) {
      loaded.identifiers = identifiers;
    } else {
      if (message != nullptr) *message = "<identifiers> tag not found";
      // A document without <identifiers> is dropped, and its null identifiers records the failure.
      loaded.document.reset();
    }
  }
  cache_.push_back(std::move(loaded));
  return cache_.back().identifiers;
}

const xml::CXmlNode* MessageCatalog::FindIdentifier(const xml::CXmlNode& identifiers,
                                                    std::string_view id,
                                                    std::string_view edition) const {
  // Priority: an entry whose language matches is returned at once; otherwise the first unmarked
  // entry, then the first in another language.
  const xml::CXmlNode* unmarked = nullptr;       // first without a "language" attribute
  const xml::CXmlNode* otherLanguage = nullptr;  // first with another language
  for (const xml::CXmlNode* child : identifiers.GetChildren()) {
    if (child->GetType() != xml::XML_ELEMENT) continue;
    const std::optional<std::string_view> entryId = Attribute(*child, "id");
    if (entryId == std::nullopt || !platform::EqualsNoCase(*entryId, id)) continue;
    if (platform::EqualsNoCase(child->GetName(), "alert")) {
      const std::optional<std::string_view> entryEdition = Attribute(*child, "edition");
      // The edition filter applies only to alerts. Edition "pro" matches edition="Pro"; an alert
      // without an edition matches only an empty edition. Strings and categories ignore the
      // edition.
      if (entryEdition != std::nullopt ? !platform::EqualsNoCase(*entryEdition, edition)
                                  : !edition.empty()) {
        continue;
      }
    }
    const std::optional<std::string_view> language = Attribute(*child, "language");
    if (language == std::nullopt) {
      if (unmarked == nullptr) unmarked = child;
    } else if (platform::EqualsNoCase(*language, language_)) {
      return child;
    } else if (otherLanguage == nullptr) {
      otherLanguage = child;
    }
  }
  return unmarked != nullptr ? unmarked : otherLanguage;
}

}  // namespace gw::diagnostics
