// The multi-threaded load test started from the command line.
#pragma once

// Runs numThreads threads of test exchanges until the user presses OK, then stops them:
// while threads are active it pauses 500 ms, at most 40 times; threads still inside an
// exchange after that are left to end with the process.
void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads);
void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads);

// Threads of the ping test that have started and not yet ended.
int ActivePingThreads();

// Waits until no ping thread is left, at most `timeoutMs`; true when none is left.
bool WaitForPingThreads(unsigned timeoutMs);
