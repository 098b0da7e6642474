// Failing chosen calls of the system-call table for tests: the plans and their verdicts,
// the same on both systems (each system's replacement calls are in linux/ and windows/).
#include "support/system_call_faults.h"

#include <atomic>
#include <thread>

#include "support/fault_plan.h"

namespace test_support {
namespace {

constexpr std::uintptr_t kEveryHandle = static_cast<std::uintptr_t>(gw::platform::kNoSocket);

// The plan of one kind of call. Entries of the table are plain function pointers, so the
// replacements find their plan here.
struct Plan {
  std::atomic<int> nth{0};
  std::atomic<int> error{EIO};
  std::atomic<bool> halfFirst{false};
  std::atomic<bool> fromThenOn{false};
  std::atomic<std::uintptr_t> descriptor{kEveryHandle};
  std::atomic<std::thread::id> thread{};  // no thread: every thread
  std::atomic<const char*> pathEnding{nullptr};
  std::atomic<int> calls{0};
};

Plan g_plans[static_cast<int>(FaultyCall::LocalAddress) + 1];  // one per kind

Plan& PlanOf(FaultyCall call) { return g_plans[static_cast<int>(call)]; }

}  // namespace

Verdict Judge(FaultyCall kind, std::uintptr_t handle) {
  Plan& plan = PlanOf(kind);
  const std::uintptr_t only = plan.descriptor.load();
  if (only != kEveryHandle && handle != only) return Verdict::Pass;
  const std::thread::id thread = plan.thread.load();
  if (thread != std::thread::id() && std::this_thread::get_id() != thread) return Verdict::Pass;
  const int call = ++plan.calls;
  const int nth = plan.nth.load();
  if (nth <= 0 || call < nth) return Verdict::Pass;
  const bool half = plan.halfFirst.load();
  if (call == nth && half) return Verdict::Half;
  if (call == nth + (half ? 1 : 0) || plan.fromThenOn.load()) return Verdict::Fail;
  return Verdict::Pass;
}

int PlannedError(FaultyCall call) { return PlanOf(call).error.load(); }

const char* PlannedPathEnding(FaultyCall call) { return PlanOf(call).pathEnding.load(); }

SystemCallFaults::SystemCallFaults(FaultyCall call, Fault fault) : call_(call) {
  Arm(fault);
  InstallFault(call_);
}

SystemCallFaults::~SystemCallFaults() { RemoveFault(call_); }

void SystemCallFaults::Arm(Fault fault) {
  Plan& plan = PlanOf(call_);
  plan.nth = 0;  // no failure while the rest changes
  plan.error = fault.error;
  plan.halfFirst = fault.halfFirst;
  plan.fromThenOn = fault.fromThenOn;
  plan.descriptor = static_cast<std::uintptr_t>(fault.descriptor);
  plan.thread = fault.armingThreadOnly ? std::this_thread::get_id() : std::thread::id();
  plan.pathEnding = fault.pathEnding;
  plan.calls = 0;
  plan.nth = fault.nth;
}

int SystemCallFaults::Calls() const { return PlanOf(call_).calls.load(); }

}  // namespace test_support
