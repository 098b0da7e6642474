// A page of memory followed by a guard page that faults when touched: how a test shows
// that a reader looks no further than it may. Each system makes it its own way (linux/:
// mmap and mprotect; win32/: VirtualAlloc and VirtualProtect).
#pragma once

#include <cstddef>

namespace gw::platform {

class GuardedPage {
 public:
  GuardedPage();
  ~GuardedPage();
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  // Null when the pages could not be made.
  char* Guard() const { return guard_; }
  std::size_t PageSize() const { return pageSize_; }

 private:
  void* mapped_ = nullptr;
  char* guard_ = nullptr;
  std::size_t pageSize_ = 0;
};

}  // namespace gw::platform
