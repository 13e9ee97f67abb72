#pragma once
// A Window with a UI thread of its own, for tests of the bridge and of whole runs: dispatched tasks
// and host-function calls run on that thread in the order queued, as in the real window host.
// Every evaluated script is recorded; page scripts ("D.fn(json)") can be read back decoded.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"

#include "core/clock.h"
#include "platform/window.h"

namespace darvia::testing {

// One call of a page function: its name and its argument (null for an empty argument list).
struct PageMessage {
  std::string fn;
  Json arg;
  bool operator==(const PageMessage&) const = default;
};
void PrintTo(const PageMessage& m, std::ostream* os);

// Reads "D.<fn>(<json>)" back; none when the script has another form or the JSON is invalid.
std::optional<PageMessage> decodePageScript(const std::string& script);

class FakeWindow : public Window {
 public:
  // With a clock, every evaluated script notifies it, so a test waiting on the clock for a page
  // message wakes up.
  explicit FakeWindow(Clock* clock = nullptr);
  ~FakeWindow() override;  // runs what is still queued, then ends the UI thread

  void dispatch(std::function<void()> task) override;
  void eval(const std::string& script) override;
  void terminate() override;
  void destroy() override {}
  void setHtml(const std::string&) override {}
  void setSize(int, int, SizeHint) override {}
  void run() override {}
  void* nativeHandle() override { return nullptr; }
  Error bind(const std::string& name, Handler handler) override;
  void whenPageLost(std::function<void()> lost) override;

  // As the window host does when its browser cannot be brought back: the lost-page function runs
  // on the UI thread; returns once it has run.
  void losePage();

  // As the page calls a host function: queued behind the tasks dispatched before it, run on the UI
  // thread, and the answer awaited. An unknown name is an error.
  Result<Json> call(const std::string& name, Json args = Json::array());
  // Waits until every task queued so far has run.
  void drain();

  // Runs on the dispatching thread for every dispatch, before the task is queued.
  std::function<void()> onDispatch;

  std::vector<std::string> scripts() const;
  // Every script decoded; a script of another form appears with fn "?" and the script as arg.
  std::vector<PageMessage> messages() const;
  // How many messages to the page function fn arrived so far.
  int count(const std::string& fn) const;
  // The same, counting only messages queued from another thread than the UI thread (a run task's
  // reports, not what a host function queued while it ran).
  int countQueuedOffUi(const std::string& fn) const;
  std::vector<std::string> boundNames() const;
  int terminateCalls() const;
  // Scripts evaluated off the UI thread; the window host allows none.
  int offThreadEvals() const;

 private:
  void loop();

  Clock* clock_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::string> scripts_;
  std::vector<bool> queuedOnUi_;  // per script: its task was queued on the UI thread
  std::thread::id queuedBy_;      // of the task running now (UI thread only)
  std::vector<std::string> bound_;
  std::map<std::string, Handler> handlers_;
  std::function<void()> lost_;
  int terminates_ = 0;
  int offThread_ = 0;
  std::thread ui_;  // last: started once everything above exists
};

}  // namespace darvia::testing
