// The scripted calls' shared record (scripted_calls.cpp), kept by each system's
// replacement calls (linux/, windows/).
#pragma once

#include <vector>

#include "conntest/scripted_calls.h"

namespace gw::conntest {

// From now on the pauses of the calling thread are recorded, none so far.
void StartRecordingPauses();
// Records a pause of that thread; false for any other thread, whose pause the replacement
// then makes.
bool RecordPauseOfThisThread(long milliseconds);
std::vector<long> PausesRecorded();

// The connections let through from now on.
void AllowConnections(int count);
// True while one more connection may go through (and counts it).
bool TakeAllowedConnection();

}  // namespace gw::conntest
