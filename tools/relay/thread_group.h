// Threads that run work items, each item on a thread of its own from the moment it is
// started. A thread that finishes its item waits for the next one instead of ending, so
// that a busy server does not start and end a thread per connection. All are joined at
// destruction.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gw::relay {

class ThreadGroup {
 public:
  ThreadGroup() = default;
  // Waits for every item started, then ends the threads.
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs `work` at once: on a waiting thread, or on a new one when none waits.
  void Start(std::function<void()> work);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t waiting_ = 0;  // threads inside the wait for an item
  bool ending_ = false;
};

}  // namespace gw::relay
