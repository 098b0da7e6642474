// Threads that run on their own and are joined together: finished ones are joined whenever
// a new one starts, the rest at destruction.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class ThreadGroup {
 public:
  ThreadGroup() = default;
  // Waits for every thread still running.
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Joins the threads that have finished; gives the number still running.
  std::size_t Reap();
  void Start(std::function<void()> work);

 private:
  struct Member {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Member> members_;
};
