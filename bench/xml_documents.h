// The documents the XML benchmarks parse (the settings file and generated catalogs of
// 0.1 MB to 50 MB) and the two parses they compare, shared by xml_bench and
// xml_instructions.
#pragma once

#include <rapidxml.hpp>

#include <memory>
#include <string>

#include "xml/xml_node.h"
#include "xml/xml_parser.h"

inline const std::string& SettingsDocument() {
  static const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><broker>"
      "<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials><host>gateway.example.test</host>"
      "<ipaddress>10.20.30.40</ipaddress><proxy>proxy.example.test:3128</proxy>"
      "<order>1</order></broker>";
  return text;
}

// A catalog of books, grown to at least `size` bytes.
inline std::string MakeCatalog(std::size_t size) {
  std::string text = "<?xml version=\"1.0\"?>\n<catalog>\n";
  for (int i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    text += "  <book id=\"bk" + n + "\" lang='en'>\n";
    text += "    <author>Author, Name " + n + "</author>\n";
    text += "    <title>Title number " + n + " &amp; more</title>\n";
    text += "    <genre>Computer</genre>\n    <price>" + std::to_string(i % 100) + ".95</price>\n";
    text += "    <publish_date>2000-10-01</publish_date>\n";
    text += "    <description>An in-depth look at creating applications with XML, part " + n +
            ". &lt;b&gt;Bold&lt;/b&gt; text.</description>\n";
    text += "    <!-- entry " + n + " -->\n  </book>\n";
  }
  return text + "</catalog>\n";
}

// Each document is made when first asked for, so that a filtered run makes only its own.
inline const std::string& Document(int which) {
  switch (which) {
    case 0: return SettingsDocument();
    case 1: { static const std::string text = MakeCatalog(1 << 20); return text; }
    case 2: { static const std::string text = MakeCatalog(10 << 20); return text; }
    case 3: { static const std::string text = MakeCatalog(4 << 20); return text; }
    case 4: { static const std::string text = MakeCatalog(100 << 10); return text; }
    default: { static const std::string text = MakeCatalog(50 << 20); return text; }
  }
}

inline const char* DocumentName(int which) {
  static const char* const kNames[] = {"settings",     "catalog 1 MB",   "catalog 10 MB",
                                       "catalog 4 MB", "catalog 0.1 MB", "catalog 50 MB"};
  return kNames[which];
}

// Our parse of writable text, which it leaves unchanged (as XmlLoadFile's buffer).
inline std::unique_ptr<gw::xml::CXmlNode> ParseWithGatewright(std::string& text) {
  gw::xml::CXmlNode* document = nullptr;
  gw::xml::XmlParseBytes(&document, text.data(), text.size(), false);
  return std::unique_ptr<gw::xml::CXmlNode>(document);
}

// RapidXML's non-destructive parse, which leaves the text as it is and points into it;
// comments and the declaration are kept as nodes, as ours and pugixml keep them.
inline std::unique_ptr<rapidxml::xml_document<>> ParseWithRapidxml(std::string& text) {
  constexpr int kFlags = rapidxml::parse_non_destructive | rapidxml::parse_comment_nodes |
                         rapidxml::parse_declaration_node;
  auto document = std::make_unique<rapidxml::xml_document<>>();
  try {
    document->parse<kFlags>(text.data());
  } catch (const rapidxml::parse_error&) {
    document.reset();
  }
  return document;
}
