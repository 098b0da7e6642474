// What the scripted calls of both systems keep: the pauses recorded, the connections left.
#include "scripted_calls_record.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace gw::conntest {
namespace {

std::mutex g_pausesMutex;
std::vector<long> g_pausesMs;
std::thread::id g_pausingThread;  // whose pauses are recorded
std::atomic<int> g_connectionsAllowed{0};

}  // namespace

void StartRecordingPauses() {
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  g_pausesMs.clear();
  g_pausingThread = std::this_thread::get_id();
}

bool RecordPauseOfThisThread(long milliseconds) {
  if (std::this_thread::get_id() != g_pausingThread) return false;
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  g_pausesMs.push_back(milliseconds);
  return true;
}

std::vector<long> PausesRecorded() {
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  return g_pausesMs;
}

void AllowConnections(int count) { g_connectionsAllowed = count; }

bool TakeAllowedConnection() { return g_connectionsAllowed.fetch_sub(1) > 0; }

}  // namespace gw::conntest
