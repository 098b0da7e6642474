// Counted opens on Windows: CreateFileW replaced.
#include "diagnostics/open_counter.h"

#include <atomic>
#include <string_view>

#include "platform/win32/system_calls.h"

namespace gw::diagnostics {
namespace {

// Substring a path must contain to be counted. It lives at file scope because CountOpen is
// installed as a plain function pointer and cannot capture the counter's state.
std::wstring g_pathPart;
// Atomic, so that increments in CountOpen and reads in Count() never race.
std::atomic<int> g_opens{0};

HANDLE WINAPI CountOpen(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                        DWORD disposition, DWORD flags, HANDLE model) {
  // The open is counted before it is forwarded, so a call that then fails still counts.
  if (std::wstring_view(path).find(g_pathPart) != std::wstring_view::npos) ++g_opens;
  // Calls the Win32 function by name rather than through platform::g_systemCalls, so the counted
  // call does not come back into CountOpen.
  return ::CreateFileW(path, access, share, security, disposition, flags, model);
}

}  // namespace

struct OpenCounter::Override {
  platform::SystemCallOverride<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                              DWORD, HANDLE)>
      open{platform::g_systemCalls.CreateFileW, &CountOpen};
};

OpenCounter::OpenCounter(std::string pathPart) {
  g_pathPart.assign(pathPart.begin(), pathPart.end());  // the parts counted are ASCII
  g_opens = 0;
  // The override is made last, after the path part and the count are set, so no open is counted
  // against the previous counter's state.
  override_ = std::make_unique<Override>();
}

OpenCounter::~OpenCounter() = default;

int OpenCounter::Count() const { return g_opens.load(); }

}  // namespace gw::diagnostics
