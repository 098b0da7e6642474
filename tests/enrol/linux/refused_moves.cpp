// Refused moves on Linux: rename replaced.
#include "enrol/refused_moves.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/unix/system_calls.h"

namespace gw::enrol {
namespace {

// Shared by every RefusedMoves object, so constructing a second one replaces the suffix the first
// one refuses.
std::string g_fromSuffix;

// Takes the place of rename in the call table. A source path ending in the suffix fails with
// EACCES without touching the file. Any other path goes on to the real ::rename.
int RefuseSome(const char* from, const char* to) {
  if (std::string_view(from).ends_with(g_fromSuffix)) {
    errno = EACCES;
    return -1;
  }
  return ::rename(from, to);
}

}  // namespace

struct RefusedMoves::Override {
  platform::SystemCallOverride<int (*)(const char*, const char*)> rename{
      platform::g_systemCalls.rename, &RefuseSome};
};

// The suffix is stored before the override is installed, so RefuseSome never runs with a stale
// suffix.
RefusedMoves::RefusedMoves(std::string fromSuffix) {
  g_fromSuffix = std::move(fromSuffix);
  override_ = std::make_unique<Override>();
}

RefusedMoves::~RefusedMoves() = default;

}  // namespace gw::enrol
