// Runs long work (a certificate request that may wait minutes) off the window's thread
// while the window refuses input but keeps painting, so the desktop never finds it frozen.
#pragma once

#include <functional>

namespace gw::ui {

// Returns when `work` has ended on its own thread. Until then, keyboard and mouse input
// to every window is dropped and the wait cursor shows; a request to close a window (its
// close box) is not carried out but handed to `onCloseRequest`, on the window's thread,
// outside the handling of any event; input reaches the windows while that runs, so that
// it may ask the user.
void RunBlockingWork(const std::function<void()>& work,
                     const std::function<void()>& onCloseRequest);

}  // namespace gw::ui
