# Toolchain for the Windows build: Debian's MinGW-w64 cross compilers for 64-bit Windows
# with the posix thread model (std::thread, std::mutex), and Wine to run what they make.
# scripts/build-windows.sh uses it; by hand:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GATEWRIGHT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GATEWRIGHT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GATEWRIGHT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GATEWRIGHT_MINGW_TRIPLE}-windres)

# The runtime libraries go into each program, so that it runs under Wine (or on Windows)
# without DLLs copied beside it: libgcc, libstdc++ and winpthread statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Libraries and headers only from the cross tree and the prefixes the build script adds
# (OpenSSL and GoogleTest built for Windows), never the machine's own; programs
# (python3, bash) from the machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${GATEWRIGHT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine: ctest and test discovery start them through it.
find_program(GATEWRIGHT_WINE wine)
if(GATEWRIGHT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GATEWRIGHT_WINE})
endif()
