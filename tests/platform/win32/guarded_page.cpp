// The guarded page on Windows: two pages committed, the second made inaccessible.
#include "platform/guarded_page.h"

#include <windows.h>

namespace gw::platform {

GuardedPage::GuardedPage() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  pageSize_ = system.dwPageSize;
  mapped_ = VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapped_ == nullptr) return;
  char* guard = static_cast<char*>(mapped_) + pageSize_;
  DWORD before = 0;
  if (VirtualProtect(guard, pageSize_, PAGE_NOACCESS, &before)) guard_ = guard;
}

GuardedPage::~GuardedPage() {
  if (mapped_ != nullptr) VirtualFree(mapped_, 0, MEM_RELEASE);
}

}  // namespace gw::platform
