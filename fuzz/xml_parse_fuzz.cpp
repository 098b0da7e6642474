// The XML parser: whatever it takes must serialize and parse again to the same text, and a
// failed parse into an existing tree must leave that tree as it was.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace {

std::string Compact(const gw::xml::CXmlNode& node) {
  std::string text;
  node.Serialize(text, -1, false);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz_support::AsText(data, size);
  const bool dropBlank = size > 0 && (data[0] & 1) != 0;

  std::string text = input;
  gw::xml::CXmlNode* parsed = nullptr;
  if (gw::xml::XmlParse(&parsed, text.data(), dropBlank) == 0) {
    FUZZ_CHECK(parsed != nullptr);
    const std::unique_ptr<gw::xml::CXmlNode> document(parsed);
    FUZZ_CHECK(text == input);  // the text is given back unchanged
    std::string once = Compact(*document);
    std::string copy = once;
    gw::xml::CXmlNode* reparsed = nullptr;
    FUZZ_CHECK(gw::xml::XmlParse(&reparsed, copy.data(), dropBlank) == 0);
    const std::unique_ptr<gw::xml::CXmlNode> again(reparsed);
    FUZZ_CHECK(Compact(*again) == once);
  } else {
    FUZZ_CHECK(parsed == nullptr);
  }

  // Into an existing element: added on success, untouched on failure.
  gw::xml::CXmlNode* tree = nullptr;
  gw::xml::CXmlNode* root = nullptr;
  FUZZ_CHECK(gw::xml::XmlCreateDocument(&tree, "root", &root, false) == 0);
  const std::unique_ptr<gw::xml::CXmlNode> owned(tree);
  root->SetValue("kept");
  const std::string before = Compact(*owned);
  text = input;
  gw::xml::CXmlNode* target = root;
  if (gw::xml::XmlParse(&target, text.data(), dropBlank) != 0) {
    FUZZ_CHECK(target == nullptr);
    FUZZ_CHECK(Compact(*owned) == before);
  } else {
    FUZZ_CHECK(target == root);
  }
  return 0;
}
