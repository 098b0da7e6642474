// Counted opens on Linux: open replaced.
#include "diagnostics/open_counter.h"

#include <atomic>
#include <string_view>
#include <utility>

#include "platform/unix/system_calls.h"

namespace gw::diagnostics {
namespace {

// Set by the constructor. Every opened path containing this text is counted.
std::string g_pathPart;
std::atomic<int> g_opens{0};

// Counts the open and then still passes it on to platform::OpenWithMode, so the code under test
// reads its files as usual.
int CountOpen(const char* path, int flags, mode_t mode) {
  if (std::string_view(path).find(g_pathPart) != std::string_view::npos) ++g_opens;
  return platform::OpenWithMode(path, flags, mode);
}

}  // namespace

struct OpenCounter::Override {
  platform::SystemCallOverride<int (*)(const char*, int, mode_t)> open{platform::g_systemCalls.open,
                                                                      &CountOpen};
};

// The pattern and count are global. They are reset before the override is installed, so no open is
// counted against an old pattern or count.
OpenCounter::OpenCounter(std::string pathPart) {
  g_pathPart = std::move(pathPart);
  g_opens = 0;
  override_ = std::make_unique<Override>();
}

OpenCounter::~OpenCounter() = default;

int OpenCounter::Count() const { return g_opens.load(); }

}  // namespace gw::diagnostics
