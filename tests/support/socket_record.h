// What SocketRecorder shares with each system's replacement calls.
#pragma once

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "support/socket_recorder.h"

namespace test_support {

struct SocketRecord {
  // Set while no other thread uses the layer; read by the replacements.
  std::thread::id thread;
  bool pretended = false;
  std::mutex mutex;
  std::vector<unsigned short> ports;
  std::vector<RecordedSend> sends;

  // Whether the calling thread's calls are recorded.
  bool Records() const;
  void Connected(unsigned short port);
  void Sent(const void* bytes, std::size_t count, bool held);
};

SocketRecord& TheSocketRecord();

// Empties the record and names the calling thread as the recorded one.
void StartRecording(Peer peer);

}  // namespace test_support
