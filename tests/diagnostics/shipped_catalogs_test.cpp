// The catalogs shipped with the program: both languages hold a text for every event the
// HTTP client raises and the relay writes, and every text is a well-formed template.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/identifier_syntax.h"
#include "diagnostics/message_catalog.h"
#include "diagnostics/template_expansion.h"
#include "http/http_event_list.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace gw::diagnostics {

namespace {

const char* const kLanguages[] = {"enu", "deu"};
const char* const kCatalogs[] = {"internal.httpbase", "relay"};

// Every identifier of the relay's records; the HTTP client's come from its event list.
const char* const kRelayEvents[] = {
    "relay.request.received",
    "relay.request.headers",
    "relay.step.finished",
    "relay.core.connected",
    "relay.answer.relayed",
    "relay.request.finished",
};

// The identifiers every catalog language must hold a text for.
std::vector<std::string> CataloguedEvents() {
  std::vector<std::string> events;
  for (const http::HttpEventEntry& entry : http::kHttpEvents) {
    if (entry.catalogued) events.emplace_back(entry.identifier);
  }
  events.insert(events.end(), std::begin(kRelayEvents), std::end(kRelayEvents));
  return events;
}

struct Entry {
  std::string id;
  std::string text;
};

std::vector<Entry> StringEntries(const std::string& language) {
  std::vector<Entry> entries;
  for (const char* catalog : kCatalogs) {
    const std::string path =
        std::string(CATALOG_FOLDER) + language + "-" + catalog + ".strings.xml";
    xml::CXmlNode* document = nullptr;
    EXPECT_EQ(xml::XmlLoadFile(&document, path.c_str(), false), 0u) << path;
    std::unique_ptr<xml::CXmlNode> owner(document);
    xml::CXmlNode* identifiers = nullptr;
    if (document == nullptr || document->FindElement(&identifiers, "identifiers") != 0) continue;
    for (const auto& child : identifiers->GetChildren()) {
      xml::CXmlNode* id = nullptr;
      if (child->GetType() == xml::XML_ELEMENT && child->GetName() != "alert" &&
          child->FindAttribute(&id, "id") == 0) {
        entries.push_back(Entry{std::string(id->GetValue()), std::string(child->GetValue())});
      }
    }
  }
  return entries;
}

TEST(ShippedCatalogs, HoldEveryEventInEveryLanguageAsAWellFormedTemplate) {
  for (const char* language : kLanguages) {
    const std::vector<Entry> entries = StringEntries(language);
    std::set<std::string> ids;
    MessageCatalog catalog;
    catalog.SetCatalogFolder(CATALOG_FOLDER);
    catalog.SetLanguage(language);
    for (const Entry& entry : entries) {
      ids.insert(entry.id);
      std::string out;
      EXPECT_GE(ExpandTemplate(catalog, entry.text, out), 0) << language << " " << entry.id;
    }
    for (const std::string& event : CataloguedEvents()) {
      EXPECT_EQ(ids.count(event), 1u) << language << " " << event;
    }
  }
}

// A catalogued event has an identifier the catalog can look up (the plain entry lines
// cannot be one) and parameter names the templates can refer to.
TEST(ShippedCatalogs, ListHttpEventsWithWellFormedIdentifiersAndParameterNames) {
  for (const http::HttpEventEntry& entry : http::kHttpEvents) {
    EXPECT_EQ(ValidateIdentifier(entry.identifier) != 0, entry.catalogued) << entry.identifier;
    for (int i = 0; i < entry.ParameterCount(); ++i) {
      EXPECT_EQ(ValidateName(entry.parameters[i]), 0) << entry.identifier << " " << i;
    }
  }
}

}  // namespace

}  // namespace gw::diagnostics
