// Failing chosen calls of the system-call table for tests.
#include "support/system_call_faults.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>

#include "platform/unix/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// The plan of one kind of call. Entries of the table are plain function pointers, so the
// replacements find their plan here.
struct Plan {
  std::atomic<int> nth{0};
  std::atomic<int> error{EIO};
  std::atomic<bool> halfFirst{false};
  std::atomic<bool> fromThenOn{false};
  std::atomic<int> descriptor{-1};
  std::atomic<pid_t> thread{0};  // 0: every thread
  std::atomic<int> calls{0};
};

Plan g_plans[4];

Plan& PlanOf(FaultyCall call) { return g_plans[static_cast<int>(call)]; }

decltype(g_systemCalls.write) g_realWrite;
decltype(g_systemCalls.rename) g_realRename;
decltype(g_systemCalls.send) g_realSend;
decltype(g_systemCalls.recv) g_realRecv;

enum class Verdict { Pass, Half, Fail };

// Counts a call on `fd` and says what becomes of it.
Verdict Judge(Plan& plan, int fd) {
  const int only = plan.descriptor.load();
  if (only >= 0 && fd != only) return Verdict::Pass;
  const pid_t thread = plan.thread.load();
  if (thread != 0 && ::gettid() != thread) return Verdict::Pass;
  const int call = ++plan.calls;
  const int nth = plan.nth.load();
  if (nth <= 0 || call < nth) return Verdict::Pass;
  const bool half = plan.halfFirst.load();
  if (call == nth && half) return Verdict::Half;
  if (call == nth + (half ? 1 : 0) || plan.fromThenOn.load()) return Verdict::Fail;
  return Verdict::Pass;
}

template <typename Real, typename... Rest>
ssize_t Transfer(Real real, FaultyCall call, int fd, std::size_t count, Rest... rest) {
  Plan& plan = PlanOf(call);
  switch (Judge(plan, fd)) {
    case Verdict::Pass:
      return real(fd, count, rest...);
    case Verdict::Half:
      return real(fd, count > 1 ? count / 2 : count, rest...);
    case Verdict::Fail:
      break;
  }
  errno = plan.error.load();
  return -1;
}

ssize_t FaultyWrite(int fd, const void* bytes, size_t count) {
  return Transfer([bytes](int d, size_t n) { return g_realWrite(d, bytes, n); },
                  FaultyCall::FileWrite, fd, count);
}

ssize_t FaultySend(int fd, const void* bytes, size_t count, int flags) {
  return Transfer([bytes, flags](int d, size_t n) { return g_realSend(d, bytes, n, flags); },
                  FaultyCall::Send, fd, count);
}

ssize_t FaultyRecv(int fd, void* bytes, size_t count, int flags) {
  return Transfer([bytes, flags](int d, size_t n) { return g_realRecv(d, bytes, n, flags); },
                  FaultyCall::Receive, fd, count);
}

int FaultyRename(const char* from, const char* to) {
  Plan& plan = PlanOf(FaultyCall::Rename);
  if (Judge(plan, -1) == Verdict::Pass) return g_realRename(from, to);
  errno = plan.error.load();
  return -1;
}

}  // namespace

SystemCallFaults::SystemCallFaults(FaultyCall call, Fault fault) : call_(call) {
  Arm(fault);
  switch (call_) {
    case FaultyCall::FileWrite:
      g_realWrite = g_systemCalls.write;
      g_systemCalls.write = &FaultyWrite;
      break;
    case FaultyCall::Rename:
      g_realRename = g_systemCalls.rename;
      g_systemCalls.rename = &FaultyRename;
      break;
    case FaultyCall::Send:
      g_realSend = g_systemCalls.send;
      g_systemCalls.send = &FaultySend;
      break;
    case FaultyCall::Receive:
      g_realRecv = g_systemCalls.recv;
      g_systemCalls.recv = &FaultyRecv;
      break;
  }
}

SystemCallFaults::~SystemCallFaults() {
  switch (call_) {
    case FaultyCall::FileWrite:
      g_systemCalls.write = g_realWrite;
      break;
    case FaultyCall::Rename:
      g_systemCalls.rename = g_realRename;
      break;
    case FaultyCall::Send:
      g_systemCalls.send = g_realSend;
      break;
    case FaultyCall::Receive:
      g_systemCalls.recv = g_realRecv;
      break;
  }
}

void SystemCallFaults::Arm(Fault fault) {
  Plan& plan = PlanOf(call_);
  plan.nth = 0;  // no failure while the rest changes
  plan.error = fault.error;
  plan.halfFirst = fault.halfFirst;
  plan.fromThenOn = fault.fromThenOn;
  plan.descriptor = fault.descriptor;
  plan.thread = fault.armingThreadOnly ? ::gettid() : 0;
  plan.calls = 0;
  plan.nth = fault.nth;
}

int SystemCallFaults::Calls() const { return PlanOf(call_).calls.load(); }

}  // namespace test_support
