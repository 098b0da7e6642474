// The types the two systems' halves of the layer cannot share: an open file (a descriptor
// on Linux, a HANDLE on Windows) and a socket (a descriptor on Linux, a pointer-sized
// SOCKET on Windows).
#pragma once

#include <cstdint>

namespace gw::platform {

#if defined(_WIN32)
using FileHandle = void*;  // HANDLE; the layer keeps INVALID_HANDLE_VALUE out of it
inline constexpr FileHandle kNoFile = nullptr;
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~static_cast<SocketHandle>(0);  // INVALID_SOCKET
#else
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

}  // namespace gw::platform
