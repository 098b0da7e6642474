// The multi-threaded load test started from the command line.
#pragma once

// Runs numThreads threads of test exchanges until the user presses OK, then stops them.
void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads);
void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads);

// After OK the runner waits for its threads at most `pauses` pauses of `pauseMs` each
// (40 of 500 ms unless changed; a pause ends early when the last thread is done).
// Threads still inside an exchange after that are left to end with the process.
void SetPingStopWait(int pauses, unsigned pauseMs);

// Threads of the ping test that have started and not yet ended.
int ActivePingThreads();

// Waits until no ping thread is left, at most `timeoutMs`; true when none is left.
bool WaitForPingThreads(unsigned timeoutMs);
