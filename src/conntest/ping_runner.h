// The multi-threaded load test started from the command line.
#pragma once

// Runs numThreads threads of test exchanges until the user presses OK, then stops them.
void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads);
void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads);
