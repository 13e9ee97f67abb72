#include "core/threads.h"

#include <process.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace darvia {

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

SRWLOCK* srw(void*& slot) { return reinterpret_cast<SRWLOCK*>(&slot); }
CONDITION_VARIABLE* condition(void*& slot) { return reinterpret_cast<CONDITION_VARIABLE*>(&slot); }

// At most this long in one system wait; a longer wait is made of several.
constexpr long long kLongestWaitMs = INT_MAX;

unsigned __stdcall runTask(void* arg) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(arg));
  (*task)();
  return 0;
}

}  // namespace

void Mutex::lock() noexcept { AcquireSRWLockExclusive(srw(slot_)); }
bool Mutex::try_lock() noexcept { return TryAcquireSRWLockExclusive(srw(slot_)) != 0; }
void Mutex::unlock() noexcept { ReleaseSRWLockExclusive(srw(slot_)); }

void CondVar::notify_one() noexcept { WakeConditionVariable(condition(slot_)); }
void CondVar::notify_all() noexcept { WakeAllConditionVariable(condition(slot_)); }

void CondVar::wait(UniqueLock& lock) {
  SleepConditionVariableSRW(condition(slot_), srw(lock.mutex()->slot_), INFINITE, 0);
}

void CondVar::waitAtMost(UniqueLock& lock, std::chrono::milliseconds d) {
  const long long ms = d.count() < 0 ? 0 : (d.count() > kLongestWaitMs ? kLongestWaitMs : d.count());
  SleepConditionVariableSRW(condition(slot_), srw(lock.mutex()->slot_), static_cast<DWORD>(ms), 0);
}

Thread::Thread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  const std::uintptr_t h = _beginthreadex(nullptr, 0, runTask, owned.get(), 0, nullptr);
  if (h == 0) throw ThreadRefused(std::strerror(errno));
  owned.release();  // the thread owns its task now
  handle_ = reinterpret_cast<void*>(h);
}

Thread::~Thread() {
  if (joinable()) std::terminate();
}

Thread::Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (joinable()) std::terminate();
  handle_ = std::exchange(other.handle_, nullptr);
  return *this;
}

void Thread::join() {
  if (!joinable()) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(std::exchange(handle_, nullptr));
}

void Thread::detach() {
  if (!joinable()) return;
  CloseHandle(std::exchange(handle_, nullptr));
}

void sleepFor(std::chrono::nanoseconds d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  while (ms > 0) {
    const long long step = ms > kLongestWaitMs ? kLongestWaitMs : ms;
    Sleep(static_cast<DWORD>(step));
    ms -= step;
  }
}

}  // namespace darvia
