// Facts about the running program and the machine, on Linux.
#include "platform/system_info.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// Lets unique_ptr hand the getaddrinfo list back through the call table.
struct AddressListFreer {
  void operator()(struct addrinfo* list) const { g_systemCalls.freeaddrinfo(list); }
};

bool HostName(std::string& name) {
  char buffer[256] = {};
  // Passing one byte less than the buffer keeps its last zero as a terminator even if the name is
  // cut; an empty name counts as failure.
  if (g_systemCalls.gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') {
    return false;
  }
  name = buffer;
  return true;
}

}  // namespace

bool ExecutablePath(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  // One byte more than the longest path: a full buffer means the link was cut.
  char target[4097];
  const ssize_t length = g_systemCalls.readlink("/proc/self/exe", target, sizeof target);
  // A length equal to sizeof target may be a cut link. The caller's buffer needs length plus one,
  // so 20 bytes of path need a size of 21.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target ||
      static_cast<unsigned>(length) + 1 > size) {
    return false;
  }
  std::memcpy(buffer, target, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return true;
}

bool ComputerName(std::string& name) {
  std::string host;
  if (!HostName(host)) return false;
  // Keeps the part before the first dot, so "node.lan" gives "node"; a name starting with a dot
  // leaves nothing and fails.
  name = host.substr(0, host.find('.'));
  return !name.empty();
}

bool FullyQualifiedName(std::string& name) {
  std::string host;
  if (!HostName(host)) return false;
  // Cuts at the first whitespace; when there is none, npos clamps to size and nothing is erased.
  host.erase(std::min(host.find_first_of(" \t\n\v\f\r"), host.size()));
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_CANONNAME;
  struct addrinfo* found = nullptr;
  if (g_systemCalls.getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return false;
  }
  const std::unique_ptr<struct addrinfo, AddressListFreer> list(found);
  if (list->ai_canonname == nullptr || list->ai_canonname[0] == '\0') return false;
  name = list->ai_canonname;
  return true;
}

}  // namespace gw::platform
