// Runs long work (a certificate request that may wait minutes) off the window's thread
// while the window refuses input but keeps painting, so the desktop never finds it frozen.
#pragma once

#include <functional>

// Returns when `work` has ended on its own thread. Until then, keyboard and mouse input
// and close requests to every window are dropped, and the wait cursor shows.
void RunBlockingWork(const std::function<void()>& work);
