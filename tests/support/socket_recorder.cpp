// What SocketRecorder has recorded, the same on both systems (each system's replacement
// calls are in linux/ and windows/).
#include "support/socket_recorder.h"

#include "support/socket_record.h"

namespace test_support {

// The record is a function-local static: one object, made on first use, shared by the recorder and
// each system's replacement calls.
SocketRecord& TheSocketRecord() {
  static SocketRecord record;
  return record;
}

// thread is read without the mutex. A default std::thread::id equals no running thread, so nothing
// is recorded before StartRecording.
bool SocketRecord::Records() const { return std::this_thread::get_id() == thread; }

void SocketRecord::Connected(unsigned short port) {
  const std::lock_guard<std::mutex> guard(mutex);
  ports.push_back(port);
}

void SocketRecord::Sent(const void* bytes, std::size_t count, bool held) {
  const std::lock_guard<std::mutex> guard(mutex);
  sends.push_back({std::string(static_cast<const char*>(bytes), count), held});
}

std::vector<unsigned short> SocketRecorder::ConnectedPorts() const {
  SocketRecord& record = TheSocketRecord();
  const std::lock_guard<std::mutex> guard(record.mutex);
  return record.ports;
}

std::vector<RecordedSend> SocketRecorder::Sends() const {
  SocketRecord& record = TheSocketRecord();
  const std::lock_guard<std::mutex> guard(record.mutex);
  return record.sends;
}

// Clearing under the mutex means each new recorder starts from empty lists. Calls of a thread
// named by an earlier recorder stop being recorded.
void StartRecording(Peer peer) {
  SocketRecord& record = TheSocketRecord();
  const std::lock_guard<std::mutex> guard(record.mutex);
  record.thread = std::this_thread::get_id();
  record.pretended = peer == Peer::Pretended;
  record.ports.clear();
  record.sends.clear();
}

}  // namespace test_support
