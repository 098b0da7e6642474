// Helpers for tests that parse and write XML: parsing a text into an owned document, the
// compact form of a node, and a check of a file with xmllint.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace gw::xml {

// Parses `text`; a failure is a test failure and gives null.
inline std::unique_ptr<CXmlNode> ParseText(std::string text, bool dropBlankText = false) {
  CXmlNode* document = nullptr;
  const char* message = nullptr;
  char* position = nullptr;
  const unsigned status = XmlParse(&document, text.data(), dropBlankText, &message, &position);
  EXPECT_EQ(status, 0u) << message << " at offset " << (position - text.data()) << " of " << text;
  return std::unique_ptr<CXmlNode>(document);
}

inline std::string Compact(const CXmlNode& node) {
  std::string out;
  node.Serialize(out, -1, false);
  return out;
}

struct LintResult {
  int status = -1;
  std::string output;
};

// Runs "xmllint --noout" on a file and returns its exit status and messages.
inline LintResult RunXmllint(const std::string& path) {
  LintResult result;
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) result.output += chunk;
  result.status = pclose(pipe);
  return result;
}

}  // namespace gw::xml
