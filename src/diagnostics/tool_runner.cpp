// External tools that a catalog value names, run with their output captured.
#include "diagnostics/tool_runner.h"

#include "diagnostics/message_catalog.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "xml/xml_text.h"

namespace gw::diagnostics {

int RunTool(const MessageCatalog& catalog, std::string& out, std::string_view name,
            std::string_view tool) {
  const std::string& folder = catalog.GetToolsFolder();
  if (folder.empty() || tool.empty() || tool.find_first_of("/\\") != std::string_view::npos) {
    return 1;
  }
  std::vector<std::string> options;
  if (!catalog.GetLanguage().empty()) options.insert(options.end(), {"-g", catalog.GetLanguage()});
  if (!name.empty()) options.insert(options.end(), {"-n", std::string(name)});
  for (const CatalogParameter& parameter : catalog.GetParameters()) {
    std::string encoded;
    xml::XmlEncode(encoded, parameter.value, xml::XML_ENCODE_HIGH_BYTES);
    options.insert(options.end(), {"-p", parameter.name + "=" + encoded});
  }

  const std::string path = platform::JoinPath(folder, tool);
  // Each form the tool is installed in (a program, a script), until one starts.
  for (std::vector<std::string> arguments : platform::ToolLaunchForms(path)) {
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (RunAndCapture(out, arguments) == 0) return 0;
  }
  return 1;
}

int RunAndCapture(std::string& out, const std::vector<std::string>& arguments) {
  // A few bytes past the limit tell whether the cut falls inside a character.
  constexpr std::size_t kLongestCharacter = 4;
  std::string output;
  if (!platform::RunCaptured(arguments, kToolWaitMs, kMaxToolOutput + kLongestCharacter - 1,
                             output)) {
    return 1;
  }
  out.append(output, 0, platform::Utf8PrefixLength(output, kMaxToolOutput));
  return 0;
}

}  // namespace gw::diagnostics
