// How the layer's file operations fail, on both systems: the errno value recorded as this
// thread's LastFileError() (files.h).
#pragma once

namespace gw::platform {

// Records `error` (an errno value) as this thread's LastFileError() and gives false.
bool RecordFileFailure(int error);

}  // namespace gw::platform
