// The process-wide gateway settings and the settings file "broker.conf.xml" they are kept
// in: read, fall back to the certificates, write back in place.
#include "gateway/gateway_settings.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/base64.h"
#include "platform/file_replace.h"
#include "platform/path.h"
#include "platform/text.h"
#include "shell/trace_log.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"
#include "xml/xml_text.h"

namespace gw::gateway {

GatewaySettings g_gatewaySettings{};

namespace {

constexpr unsigned kCredentialsSize = 512;

std::string SettingsFilePath(const char* agentFolder) {
  return platform::JoinPath(agentFolder, kBrokerConfigFile);
}

// The text of "broker"/name, or nothing when the element is missing.
std::optional<std::string> FindSetting(xml::CXmlNode& document, const char* name) {
  xml::CXmlNode* element = nullptr;
  if (document.FindElement(&element, "broker", name) != 0) return std::nullopt;
  return std::string(element->GetValue());
}

// Replaces the text of "broker"/name, or puts a new element in front of the children of
// "broker"; without "broker" nothing is set.
void SetSetting(xml::CXmlNode& document, const char* name, const char* value) {
  xml::CXmlNode* element = nullptr;
  if (document.FindElement(&element, "broker", name) == 0) {
    element->SetValue(value);
    return;
  }
  xml::CXmlNode* broker = nullptr;
  if (document.FindElement(&broker, "broker") == 0) {
    broker->PrependChild(std::make_unique<xml::CXmlNode>(xml::XML_ELEMENT, name, value));
  }
}

ConnectionRoute RouteFromText(const std::string& text) {
  // Automatic base, stopping at the first unfit character: "0x2" is 2, "010" is 8, "1abc" is 1.
  const long value = std::strtol(text.c_str(), nullptr, 0);
  return value == ROUTE_GATEWAY ? ROUTE_GATEWAY : value == ROUTE_DIRECT ? ROUTE_DIRECT : ROUTE_DYNAMIC;
}

const char* RouteText(ConnectionRoute route) {
  return route == ROUTE_GATEWAY ? "1" : route == ROUTE_DIRECT ? "2" : "0";
}

void ReadCredentials(const std::string& encoded) {
  unsigned char decoded[kCredentialsSize] = {};
  unsigned capacity = kCredentialsSize - 1;
  if (http::Base64Decode(decoded, &capacity, encoded.c_str(), 0) != 0) return;  // too long
  decoded[capacity] = '\0';
  const char* text = reinterpret_cast<const char*>(decoded);
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return;
  platform::CopyBounded(g_gatewaySettings.proxyUser, std::string_view(text, colon - text));
  platform::CopyBounded(g_gatewaySettings.proxyPassword, colon + 1);
}

// The agent reads the file too: a value that XML cannot carry (a control character, or
// bytes that are not UTF-8) would make it refuse the whole file. The credentials travel
// as Base64 and never need this.
bool SettingFitsXml(const char* element, const char* value) {
  if (xml::IsXmlCharacterData(value)) return true;
  shell::TraceLog::Printf(
      shell::LOG_STAMPED_LINE,
      "SaveGatewayConfig() Not saved: the %s value holds a control character or is not UTF-8",
      element);
  return false;
}

}  // namespace

void ReadGatewayConfig() {
  GatewaySettings& settings = g_gatewaySettings;
  settings.ipAddress[0] = settings.hostName[0] = settings.proxy[0] = '\0';
  settings.proxyUser[0] = settings.proxyPassword[0] = '\0';
  settings.route = ROUTE_DYNAMIC;
  char agentFolder[platform::kPathSize] = {};
  if (GetAgentFolder(agentFolder, sizeof agentFolder) != 0) return;
  xml::CXmlNode* loaded = nullptr;
  if (xml::XmlLoadFile(&loaded, SettingsFilePath(agentFolder).c_str(), false) != 0) return;
  const std::unique_ptr<xml::CXmlNode> document(loaded);
  if (const std::optional<std::string> text = FindSetting(*document, "ipaddress"))
    platform::CopyBounded(settings.ipAddress, *text);
  if (const std::optional<std::string> text = FindSetting(*document, "host"))
    platform::CopyBounded(settings.hostName, *text);
  if (const std::optional<std::string> text = FindSetting(*document, "proxy"))
    platform::CopyBounded(settings.proxy, *text);
  if (const std::optional<std::string> text = FindSetting(*document, "order")) settings.route = RouteFromText(*text);
  if (const std::optional<std::string> text = FindSetting(*document, "proxyCredentials")) ReadCredentials(*text);
}

GatewaySettings& LoadGatewaySettings() {
  ReadGatewayConfig();
  if (g_gatewaySettings.ipAddress[0] != '\0') return g_gatewaySettings;
  char agentFolder[platform::kPathSize] = {};
  if (GetAgentFolder(agentFolder, sizeof agentFolder) != 0) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s", "Cannot find tbx8 folder");
    return g_gatewaySettings;
  }
  std::string address;
  std::string host;
  if (FindGatewayInCertificates(agentFolder, address, host) != 0) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s", "No Broker Configured");
  }
  platform::CopyBounded(g_gatewaySettings.ipAddress, address);
  platform::CopyBounded(g_gatewaySettings.hostName, host);
  return g_gatewaySettings;
}

int SaveGatewayConfig() {
  const GatewaySettings& settings = g_gatewaySettings;
  if (!SettingFitsXml("proxy", settings.proxy) || !SettingFitsXml("ipaddress", settings.ipAddress) ||
      !SettingFitsXml("host", settings.hostName)) {
    return 1;
  }
  char agentFolder[platform::kPathSize] = {};
  // Without the folder the path would be relative to wherever the program runs.
  if (GetAgentFolder(agentFolder, sizeof agentFolder) != 0) return 1;
  const std::string path = SettingsFilePath(agentFolder);
  xml::CXmlNode* loaded = nullptr;
  if (xml::XmlLoadFile(&loaded, path.c_str(), false) != 0 &&
      xml::XmlCreateDocument(&loaded, "broker", nullptr, false) != 0) {
    return 1;
  }
  const std::unique_ptr<xml::CXmlNode> document(loaded);
  SetSetting(*document, "order", RouteText(settings.route));
  SetSetting(*document, "proxy", settings.proxy);
  SetSetting(*document, "ipaddress", settings.ipAddress);
  SetSetting(*document, "host", settings.hostName);
  char credentials[kCredentialsSize] = {};
  if (http::MakeBasicCredentials(credentials, sizeof credentials, settings.proxyUser,
                                 settings.proxyPassword) == 0) {
    SetSetting(*document, "proxyCredentials", credentials);
  }
  // The file keeps its owner and permission bits (it holds the proxy password: a new one
  // is owner-only), a link to it stays a link, and a failed save leaves it whole.
  std::string text;
  document->Serialize(text, -1, false);
  return platform::ReplaceFileContents(path.c_str(), text) ? 0 : 1;
}

}  // namespace gw::gateway
