# Cross-compiling for 64-bit Windows with MinGW-w64's win32 thread model: the release. The
# program's threads and locks are Win32's own (core/threads.h), so it needs no POSIX threads
# library, and with this model the C++ runtime needs none either. The test programs are built with
# the posix model (cmake/mingw-w64.cmake), because GoogleTest and the test fixtures use std::thread.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
