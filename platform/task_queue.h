#pragma once
// The queue behind Window::dispatch: tasks from any thread, run on the UI thread in the order
// queued. The UI thread is woken by one message per batch: push() asks for a wake-up only when
// none is pending, and runAll() clears the request once it has emptied the queue.
#include <deque>
#include <functional>
#include <mutex>

#include "core/threads.h"

namespace darvia {

class TaskQueue {
 public:
  // From any thread. True when the caller must now wake the UI thread.
  bool push(std::function<void()> task);
  // The wake-up could not be delivered: the next push asks for one again. Tasks already queued
  // run at the next runAll().
  void wakeFailed();
  // On the UI thread: runs queued tasks in order, also those queued meanwhile, until the queue is
  // empty. Called again from inside one of its tasks it returns at once, and the outer call goes
  // on in order.
  void runAll();

 private:
  Mutex mu_;
  std::deque<std::function<void()>> tasks_;
  bool wakePending_ = false;
  bool running_ = false;  // UI thread only
};

}  // namespace darvia
