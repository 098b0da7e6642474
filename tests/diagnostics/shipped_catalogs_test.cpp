// The catalogs shipped with the program: both languages hold a text for every event the
// HTTP client raises and the relay writes, and every text is a well-formed template.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "diagnostics/message_catalog.h"
#include "diagnostics/template_expansion.h"
#include "xml/xml_node.h"

namespace {

const char* const kLanguages[] = {"enu", "deu"};
const char* const kCatalogs[] = {"internal.httpbase", "relay"};

// Every identifier of the HTTP client's event table and of the relay's records.
const char* const kEvents[] = {
    "internal.httpbase.http.startsession",
    "internal.httpbase.http.proxyport",
    "internal.httpbase.http.proxyauthbuf",
    "internal.httpbase.http.emptyhost",
    "internal.httpbase.https.emptyhost",
    "internal.httpbase.http.noresolution",
    "internal.httpbase.http.sockcreateerr",
    "internal.httpbase.https.socktimeouterr",
    "internal.httpbase.http.connectaddr",
    "internal.httpbase.http.connectfailed",
    "internal.httpbase.http.writeerror",
    "internal.httpbase.http.readerror",
    "internal.httpbase.http.request",
    "internal.httpbase.http.bufoverflow",
    "internal.httpbase.https.bufoverflow",
    "internal.httpbase.http.response",
    "internal.httpbase.http.responsefailed",
    "internal.httpbase.http.badstatus",
    "internal.httpbase.http.responseheader",
    "internal.httpbase.http.nocolon",
    "internal.httpbase.http.emptyheader",
    "internal.httpbase.http.headbuffull",
    "internal.httpbase.http.responsefinished",
    "internal.httpbase.http.basefailed",
    "internal.httpbase.http.startsessionex.notimplemented",
    "relay.request.received",
    "relay.request.headers",
    "relay.step.finished",
    "relay.core.connected",
    "relay.answer.relayed",
    "relay.request.finished",
};

struct Entry {
  std::string id;
  std::string text;
};

std::vector<Entry> StringEntries(const std::string& language) {
  std::vector<Entry> entries;
  for (const char* catalog : kCatalogs) {
    const std::string path =
        std::string(CATALOG_FOLDER) + language + "-" + catalog + ".strings.xml";
    CXmlNode* document = nullptr;
    EXPECT_EQ(XmlLoadFile(&document, path.c_str(), false), 0u) << path;
    std::unique_ptr<CXmlNode> owner(document);
    CXmlNode* identifiers = nullptr;
    if (document == nullptr || document->FindElement(&identifiers, "identifiers") != 0) continue;
    for (const auto& child : identifiers->GetChildren()) {
      CXmlNode* id = nullptr;
      if (child->GetType() == XML_ELEMENT && child->GetName() != "alert" &&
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
    for (const char* event : kEvents) EXPECT_EQ(ids.count(event), 1u) << language << " " << event;
  }
}

}  // namespace
