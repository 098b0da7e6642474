// The gateway settings: any broker.conf.xml (owner-only, as the program makes it) is
// loaded, saved and loaded again; the saved file stays owner-only, parses, and gives back
// the same settings (line ends as XML writes them: CR LF and CR become LF).
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "gateway/gateway_settings.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace {

// Relative to the scratch root, in the same agent folder the registry's ImagePath points into.
constexpr const char* kSettingsFile = "agent/tbxroot/broker/broker.conf.xml";

// Writes the registry file once per process. Its TBX8 ImagePath names agentsvc inside the scratch
// agent folder, quoted and followed by --service.
void LayOutAgent() {
  static const bool done = [] {
    fuzz_support::WriteScratchFile(
        "etc/corvane/registry.reg",
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n"
        "\"ImagePath\"=\"\\\"" + fuzz_support::ScratchPath("agent/agentsvc") + "\\\" --service\"\n");
    return true;
  }();
  (void)done;
}

// Folds line ends, so that "a\r\nb\rc" becomes "a\nb\nc".
std::string LineFeeds(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair so the pair gives a single LF.
      if (c[1] == '\n') ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

// Only the IP address, host and proxy are compared with folded line ends; the proxy user and
// password must match exactly.
bool SameSettings(const gw::gateway::GatewaySettings& a, const gw::gateway::GatewaySettings& b) {
  return LineFeeds(a.ipAddress) == LineFeeds(b.ipAddress) &&
         LineFeeds(a.hostName) == LineFeeds(b.hostName) && LineFeeds(a.proxy) == LineFeeds(b.proxy) &&
         std::strcmp(a.proxyUser, b.proxyUser) == 0 &&
         std::strcmp(a.proxyPassword, b.proxyPassword) == 0 && a.route == b.route;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LayOutAgent();
  // Each run replaces the file with the raw input, whatever it holds.
  fuzz_support::WriteScratchFile(kSettingsFile,
                                 std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string path = fuzz_support::ScratchPath(kSettingsFile);
  // The settings file is owner-only, as the program makes it.
  FUZZ_CHECK(chmod(path.c_str(), 0600) == 0);
  // Resetting the global keeps settings from an earlier run from surviving a load that fails or
  // fills only part of them.
  gw::gateway::g_gatewaySettings = gw::gateway::GatewaySettings{};
  gw::gateway::ReadGatewayConfig();
  // Copied before saving, so the reload below is compared with what the first load produced.
  const gw::gateway::GatewaySettings loaded = gw::gateway::g_gatewaySettings;
  // A refused save ends the run without further checks.
  if (gw::gateway::SaveGatewayConfig() != 0) return 0;

  struct stat info {};
  FUZZ_CHECK(stat(path.c_str(), &info) == 0);
  FUZZ_CHECK((info.st_mode & 0777) == 0600);
  gw::xml::CXmlNode* document = nullptr;
  // The saved file must parse as XML.
  FUZZ_CHECK(gw::xml::XmlLoadFile(&document, path.c_str(), false) == 0);
  delete document;

  // Reset again so the comparison sees only what the second read loads from the saved file.
  gw::gateway::g_gatewaySettings = gw::gateway::GatewaySettings{};
  gw::gateway::ReadGatewayConfig();
  FUZZ_CHECK(SameSettings(gw::gateway::g_gatewaySettings, loaded));
  return 0;
}
