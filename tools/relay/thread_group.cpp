// Threads that run on their own and are joined together.
#include "thread_group.h"

ThreadGroup::~ThreadGroup() {
  std::lock_guard lock(mutex_);
  for (Member& m : members_) m.thread.join();
}

std::size_t ThreadGroup::Reap() {
  std::lock_guard lock(mutex_);
  members_.remove_if([](Member& m) {
    if (!*m.done) return false;
    m.thread.join();
    return true;
  });
  return members_.size();
}

void ThreadGroup::Start(std::function<void()> work) {
  Reap();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  members_.push_back({std::thread([work = std::move(work), done] {
                        work();
                        *done = true;
                      }),
                      done});
}
