// ThreadGroup: a thread for every item started, reused once its item is done.
#include "thread_group.h"

#include <utility>

namespace gw::relay {

ThreadGroup::~ThreadGroup() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadGroup::Start(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(work));
  // Every queued item needs a waiting thread of its own; else a new one takes it.
  if (waiting_ >= queue_.size()) {
    lock.unlock();
    wake_.notify_one();
    return;
  }
  threads_.emplace_back(&ThreadGroup::Serve, this);
}

void ThreadGroup::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !ending_) {
      ++waiting_;
      wake_.wait(lock, [this] { return !queue_.empty() || ending_; });
      --waiting_;
    }
    if (queue_.empty()) return;  // the end; items queued before it are still run
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // whatever the item holds goes before the thread waits again
    lock.lock();
  }
}

}  // namespace gw::relay
