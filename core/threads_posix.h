#pragma once
// The native threads and locks: the standard library's (core/threads.h).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace darvia {

using Mutex = std::mutex;
using UniqueLock = std::unique_lock<std::mutex>;
using UniqueLock = std::unique_lock<std::mutex>;
using CondVar = std::condition_variable;

// std::thread, refusing with ThreadRefused as the Windows one does.
class Thread {
 public:
  Thread() noexcept = default;
  explicit Thread(std::function<void()> task) : thread_(started(std::move(task))) {}

  bool joinable() const noexcept { return thread_.joinable(); }
  // Of a thread that is not joinable: nothing.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  void detach() {
    if (thread_.joinable()) thread_.detach();
  }

 private:
  static std::thread started(std::function<void()> task) {
    try {
      return std::thread(std::move(task));
    } catch (const std::system_error& e) {
      throw ThreadRefused(e.what());
    }
  }
  std::thread thread_;
};

inline void sleepFor(std::chrono::nanoseconds d) {
  if (d > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(d);
}

}  // namespace darvia
