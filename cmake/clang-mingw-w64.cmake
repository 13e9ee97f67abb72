# Cross-compiling the release for 64-bit Windows with clang and lld: the same MinGW-w64 headers and
# libraries as cmake/mingw-w64.cmake, which the test builds keep, and the libstdc++ and libgcc of
# MinGW-w64's win32 thread model: the program's threads and locks are Win32's own (core/threads.h),
# so neither the program nor the C++ runtime needs a POSIX threads library. clang -Oz with lld makes the executable 11 % smaller than GCC -Os with GNU ld
# (measured with clang/lld 14 and GCC 12 / binutils 2.40: 574,976 bytes instead of 646,144).
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)

# The thread model of the C++ runtime: win32 for the program; posix only for a tree that also builds
# test fixtures using std::thread (make bench's harness and simulator, bench/bench.sh).
set(DARVIA_THREAD_MODEL win32 CACHE STRING "MinGW-w64 thread model of libstdc++: win32 or posix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DARVIA_THREAD_MODEL)
if(NOT DARVIA_THREAD_MODEL MATCHES "^(win32|posix)$")
  message(FATAL_ERROR "DARVIA_THREAD_MODEL must be win32 or posix, not ${DARVIA_THREAD_MODEL}")
endif()
# libstdc++ and libgcc come from MinGW-w64's GCC, whose folder clang does not find by itself.
execute_process(COMMAND x86_64-w64-mingw32-g++-${DARVIA_THREAD_MODEL} -print-libgcc-file-name
                OUTPUT_VARIABLE _darvia_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _darvia_found)
if(NOT _darvia_found EQUAL 0 OR NOT EXISTS "${_darvia_libgcc}")
  message(FATAL_ERROR "cmake/clang-mingw-w64.cmake: x86_64-w64-mingw32-g++-${DARVIA_THREAD_MODEL} is missing "
                      "(Debian: g++-mingw-w64-x86-64-${DARVIA_THREAD_MODEL}; scripts/bootstrap.sh installs it)")
endif()
get_filename_component(_darvia_gcc_dir "${_darvia_libgcc}" DIRECTORY)
set(_darvia_cxx "${_darvia_gcc_dir}/include/c++")
# Thread-local variables as GCC makes them (libstdc++ was built with emulated TLS), and type_info
# compared as GCC compares it on Windows, by libstdc++'s own out-of-line operator== (clang would
# also define it inline, and lld refuses the two definitions in a program that uses RTTI).
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT
    "-femulated-tls -D__GXX_TYPEINFO_EQUALITY_INLINE=0 -isystem ${_darvia_cxx} -isystem ${_darvia_cxx}/x86_64-w64-mingw32 -isystem ${_darvia_cxx}/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${_darvia_gcc_dir}")
if(DARVIA_THREAD_MODEL STREQUAL "posix")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -pthread")
endif()
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
# -Oz, not CMake's -Os: 56 KB less. Each function and each constant in a section of its own, so
# that lld's --gc-sections drops every one the program never uses: 15 KB less (with GNU ld it was
# more, see CMakeLists.txt).
set(_darvia_release_flags "-Oz -DNDEBUG -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_MINSIZEREL "${_darvia_release_flags}" CACHE STRING "Flags for the size-optimised release")
set(CMAKE_CXX_FLAGS_MINSIZEREL "${_darvia_release_flags}" CACHE STRING "Flags for the size-optimised release")
set(DARVIA_LINKER lld)
