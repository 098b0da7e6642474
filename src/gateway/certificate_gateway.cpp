// FindGatewayInCertificates and the reader of the "[CVFW]" section of a certificate file.
#include "gateway/certificate_gateway.h"

#include "gateway/agent_paths.h"
#include "gateway/file_finder.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"

namespace gw::gateway {

namespace {

// The marker is found case-insensitively, and everything from it to the end of the file is treated
// as the section.
constexpr std::string_view kSectionMarker = "[CVFW]";
// Certificates are a few kilobytes; a bound keeps a stray huge file out of memory.
constexpr std::size_t kCertificateFileLimit = 4L * 1024 * 1024;

}  // namespace

// The key must start a line, either at the text's start or after '\n', and matches
// case-insensitively. Leading blanks and tabs are skipped, and the value ends at CR, LF or NUL.
// For example, "\nbrokerhost = gw1\r\n" gives "gw1". An empty value returns 1 and leaves `value`
// untouched.
int FindKeyValue(std::string_view text, std::string_view key, std::string& value) {
  std::size_t match = platform::FindNoCase(text, key, 0);
  while (match != std::string_view::npos && (match == 0 || text[match - 1] != '\n')) {
    match = platform::FindNoCase(text, key, match + 1);
  }
  if (match == std::string_view::npos) return 1;
  const std::size_t equals = text.find('=', match);
  if (equals == std::string_view::npos) return 1;
  std::size_t begin = equals + 1;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  std::size_t end = begin;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
  if (end == begin) return 1;
  value.assign(text.substr(begin, end - begin));
  return 0;
}

// This returns 0 whenever the marker exists, even if neither key is found, so callers test
// ipAddress for emptiness.
int ReadCertificateSection(const char* path, std::string& ipAddress, std::string& hostName) {
  ipAddress.clear();
  hostName.clear();
  std::string contents;
  if (!platform::ReadWholeFile(path, kCertificateFileLimit, contents)) return 1;
  const std::size_t marker = platform::FindNoCase(contents, kSectionMarker, 0);
  if (marker == std::string::npos) return 1;
  const std::string_view section = std::string_view(contents).substr(marker);
  // Results are ignored; a missing key leaves its output cleared.
  FindKeyValue(section, "BrokerIP", ipAddress);
  FindKeyValue(section, "BrokerHost", hostName);
  return 0;
}

int FindGatewayInCertificates(const char* agentFolder, std::string& ipAddress,
                              std::string& hostName) {
  ipAddress.clear();
  hostName.clear();
  char certPath[platform::kPathSize] = {};
  char keyPath[platform::kPathSize] = {};
  // This may create the broker folder as a side effect.
  GetBrokerFilePaths(agentFolder, certPath, keyPath);
  std::string address;
  std::string host;
  // A section with a host but no IP address does not count; the host alone is never taken.
  if (ReadCertificateSection(certPath, address, host) == 0 && !address.empty()) {
    ipAddress = address;
    hostName = host;
    return 0;
  }
  const std::string trustedFolder = platform::JoinPath(agentFolder, kTrustedCertFolder);
  FileFinder finder;
  char path[platform::kPathSize] = {};
  // Trusted files matching "*.0" are tried in finder order, and the first one with an IP address
  // wins.
  for (int found = finder.FindFirst(trustedFolder.c_str(), "*.0", path); found == 0;
       found = finder.FindNext(path)) {
    if (ReadCertificateSection(path, address, host) == 0 && !address.empty()) {
      ipAddress = address;
      hostName = host;
      break;
    }
  }
  // The finder is closed on every path out of the loop, found or not.
  finder.Close();
  return ipAddress.empty() ? 1 : 0;
}

}  // namespace gw::gateway
