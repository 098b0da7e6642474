// What SystemCallFaults shares with each system's replacement calls: the plan of each
// kind of call and the verdict on one call.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/system_call_faults.h"

namespace test_support {

enum class Verdict { Pass, Half, Fail };

// Counts a call of `call` on `handle` (a socket or file; kNoSocket when the call has none)
// and says what becomes of it.
Verdict Judge(FaultyCall call, std::uintptr_t handle);

// The errno value the armed fault of `call` fails with.
int PlannedError(FaultyCall call);

// The pathEnding of the armed fault of `call`; null when it counts every path.
const char* PlannedPathEnding(FaultyCall call);

// Whether the armed fault of `call` counts the file whose path `pathOf()` gives; the path
// is only asked for when the fault names an ending.
template <typename PathOf>
bool CountsPath(FaultyCall call, PathOf pathOf) {
  const char* ending = PlannedPathEnding(call);
  return ending == nullptr || std::string_view(pathOf()).ends_with(ending);
}

// Each system's part: puts the replacement of `call` into the system-call table, and
// takes it out again.
void InstallFault(FaultyCall call);
void RemoveFault(FaultyCall call);

}  // namespace test_support
