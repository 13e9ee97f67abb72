#pragma once
// The program's threads, locks and condition variables: darvia::Thread, darvia::Mutex,
// darvia::UniqueLock, darvia::CondVar and darvia::sleepFor, with the interface of their std::
// namesakes (a Mutex is also held with std::lock_guard; a CondVar waits under a UniqueLock). On Windows they
// are Win32's own (a thread of the C runtime, a slim reader/writer lock, a condition variable), so the
// program needs no POSIX threads library; elsewhere they are the standard library's, which ThreadSanitizer
// follows.
#include <stdexcept>

namespace darvia {

// Thrown by Thread's constructor when the system refuses a new thread (where std::thread throws
// std::system_error); what() is the system's reason.
class ThreadRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace darvia

#ifdef _WIN32
#include "core/threads_win.h"
#else
#include "core/threads_posix.h"
#endif
