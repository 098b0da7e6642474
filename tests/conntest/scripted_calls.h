// Calls of the platform layer that the connection-test tests script, through each system's
// call table (linux/ and windows/ implement them): pauses recorded instead of made,
// connections refused after the first few, deletions refused. Each replaces its call for
// its lifetime; make it before other threads of the test use the layer. And a FIFO
// planted where a file is expected, which only Linux has.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gw::conntest {

class RecordedPauses {
 public:
  RecordedPauses();
  ~RecordedPauses();
  RecordedPauses(const RecordedPauses&) = delete;
  RecordedPauses& operator=(const RecordedPauses&) = delete;

  // The pauses the thread that made the object asked for so far, in milliseconds, in
  // order; none of them was made. Other threads' pauses (a lock's polls) are made as usual.
  std::vector<long> Ms() const;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

// The first `allowed` connections go through; every later one is refused by the system,
// so that the number of exchanges that take place is known whatever the threads' timing.
class ConnectionLimit {
 public:
  explicit ConnectionLimit(int allowed);
  ~ConnectionLimit();
  ConnectionLimit(const ConnectionLimit&) = delete;
  ConnectionLimit& operator=(const ConnectionLimit&) = delete;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

// Every deletion of a file is refused, as for another user's file in a shared folder.
class RefusedDeletes {
 public:
  RefusedDeletes();
  ~RefusedDeletes();
  RefusedDeletes(const RefusedDeletes&) = delete;
  RefusedDeletes& operator=(const RefusedDeletes&) = delete;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

// Makes a FIFO at `path`; false where the system has none in its folders (Windows).
bool MakeFifo(const std::string& path);

}  // namespace gw::conntest
