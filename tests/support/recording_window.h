#pragma once
// A Window for portable tests: records what is asked of it, keeps the bound host functions so that
// a test can call them as the page would, and queues dispatched tasks until the test runs them on
// its own thread (the test plays the UI thread). With a clock, dispatch notifies it, so a test
// waiting on the clock for a queued task wakes up.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/window.h"

namespace darvia::testing {

class RecordingWindow : public Window {
 public:
  explicit RecordingWindow(Clock* clock = nullptr) : clock_(clock) {}

  // What was asked, in order: "eval <script>", "setHtml <n> bytes", "setSize <w>x<h> fixed",
  // "run", "terminate", "destroy", "bind <name>". Tests may add their own entries.
  std::vector<std::string> calls;
  std::vector<std::string> evals;
  std::string html;
  // The bound host functions by name; binding a name twice is an error, as in the window host.
  std::map<std::string, Handler> handlers;
  // Called from run() and destroy(), after they are recorded.
  std::function<void()> onRun;
  std::function<void()> onDestroy;

  void dispatch(std::function<void()> task) override;
  void eval(const std::string& script) override;
  void terminate() override { calls.push_back("terminate"); }
  void destroy() override;
  void setHtml(const std::string& page) override;
  void setSize(int width, int height, SizeHint hint) override;
  void run() override;
  void* nativeHandle() override { return this; }
  Error bind(const std::string& name, Handler handler) override;
  void whenTextScaleChanged(std::function<void()> changed) override { textScaleChanged = std::move(changed); }
  // What the owner asked to run when the user changes the text size; a test calls it to stand for
  // that change.
  std::function<void()> textScaleChanged;

  // Calls a bound function as the page would, on the calling thread; the name must be bound.
  Result<Json> call(const std::string& name, const Json& args);

  // How many dispatched tasks wait to be run.
  std::size_t queued();
  // Runs the tasks queued so far, in order, on the calling thread; returns how many ran.
  int runQueued();
  // Waits on the clock until a task is queued or `limit` has passed, then runs what is queued.
  int runQueuedWithin(Clock::Duration limit);

 private:
  Clock* clock_;
  std::mutex mu_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace darvia::testing
