// Refused moves on Windows: MoveFileExW replaced.
#include "enrol/refused_moves.h"

#include <string_view>

#include "platform/win32/system_calls.h"

namespace gw::enrol {
namespace {

// Kept in a global because the replacement is a plain function pointer with no context; the most
// recent RefusedMoves sets it for all moves.
std::wstring g_fromSuffix;

// An empty suffix matches every source, so every move is refused. Moves that do not match go to
// the real MoveFileExW.
BOOL WINAPI RefuseSome(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (std::wstring_view(from).ends_with(g_fromSuffix)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return ::MoveFileExW(from, to, flags);
}

}  // namespace

struct RefusedMoves::Override {
  platform::SystemCallOverride<BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD)> move{
      platform::g_systemCalls.MoveFileExW, &RefuseSome};
};

RefusedMoves::RefusedMoves(std::string fromSuffix) {
  // Each char is widened on its own to a wchar_t.
  g_fromSuffix.assign(fromSuffix.begin(), fromSuffix.end());  // the suffixes are ASCII
  // Installed only after the suffix is set, so the replacement never runs with an old suffix.
  override_ = std::make_unique<Override>();
}

RefusedMoves::~RefusedMoves() = default;

}  // namespace gw::enrol
