/*
 * Guards the tasks and the wake flag with one mutex, but runs each task outside it, so a task may
 * push more.
 */
#include "platform/task_queue.h"

#include <utility>

namespace darvia {

bool TaskQueue::push(std::function<void()> task) {
  std::lock_guard lock(mu_);
  tasks_.push_back(std::move(task));
  if (wakePending_) return false;
  wakePending_ = true;
  return true;
}

void TaskQueue::wakeFailed() {
  std::lock_guard lock(mu_);
  wakePending_ = false;
}

void TaskQueue::runAll() {
  if (running_) return;
  running_ = true;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mu_);
      if (tasks_.empty()) {
        // Cleared under the lock that saw the queue empty, so the next push asks for a wake-up.
        wakePending_ = false;
        break;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    if (task) task();
  }
  running_ = false;
}

}  // namespace darvia
