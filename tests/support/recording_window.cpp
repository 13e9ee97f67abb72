/*
 * Requests are recorded as text in call order, except dispatched tasks, which wait in a queue
 * until a test runs them. The mutex guards that queue alone, so dispatch may come from any thread
 * while the recorded lists need one thread at a time.
 */
#include "tests/support/recording_window.h"

namespace darvia::testing {

void RecordingWindow::dispatch(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  // Called after mu_ is released, because the condition in runQueuedWithin locks it too.
  if (clock_ != nullptr) clock_->notify();
}

void RecordingWindow::eval(const std::string& script) {
  calls.push_back("eval " + script);
  evals.push_back(script);
}

void RecordingWindow::destroy() {
  calls.push_back("destroy");
  if (onDestroy) onDestroy();
}

void RecordingWindow::setHtml(const std::string& page) {
  calls.push_back("setHtml " + std::to_string(page.size()) + " bytes");
  html = page;
}

void RecordingWindow::setSize(int width, int height, SizeHint hint) {
  calls.push_back("setSize " + std::to_string(width) + "x" + std::to_string(height) +
                  (hint == SizeHint::Fixed ? " fixed" : ""));
}

void RecordingWindow::run() {
  calls.push_back("run");
  if (onRun) onRun();
}

Error RecordingWindow::bind(const std::string& name, Handler handler) {
  calls.push_back("bind " + name);
  // A refused second bind is still recorded, and the first handler stays.
  if (handlers.count(name) != 0) return Error::msg("già registrata: " + name);
  handlers[name] = std::move(handler);
  return {};
}

Result<Json> RecordingWindow::call(const std::string& name, const Json& args) {
  return handlers.at(name)(args);
}

std::size_t RecordingWindow::queued() {
  std::lock_guard lock(mu_);
  return queue_.size();
}

int RecordingWindow::runQueued() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mu_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run without the lock, so a task may dispatch another; that one runs in this same loop,
    // giving 2.
    task();
    ++ran;
  }
}

int RecordingWindow::runQueuedWithin(Clock::Duration limit) {
  if (clock_ != nullptr) {
    clock_->waitFor(limit, [this] {
      std::lock_guard lock(mu_);
      return !queue_.empty();
    });
  }
  // After a timeout with nothing queued this returns 0.
  return runQueued();
}

}  // namespace darvia::testing
