// The guarded page on Linux: two pages mapped, the second made inaccessible.
#include "platform/guarded_page.h"

#include <sys/mman.h>
#include <unistd.h>

namespace gw::platform {

GuardedPage::GuardedPage() : pageSize_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
  void* mapped = ::mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  mapped_ = mapped;
  char* guard = static_cast<char*>(mapped) + pageSize_;
  if (::mprotect(guard, pageSize_, PROT_NONE) == 0) guard_ = guard;
}

GuardedPage::~GuardedPage() {
  if (mapped_ != nullptr) ::munmap(mapped_, 2 * pageSize_);
}

}  // namespace gw::platform
