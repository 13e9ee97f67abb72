#include "tests/support/fake_window.h"

#include <future>
#include <ostream>

namespace darvia::testing {

void PrintTo(const PageMessage& m, std::ostream* os) { *os << "D." << m.fn << "(" << m.arg.dump() << ")"; }

std::optional<PageMessage> decodePageScript(const std::string& script) {
  if (script.rfind("D.", 0) != 0 || script.empty() || script.back() != ')') return std::nullopt;
  const auto open = script.find('(');
  if (open == std::string::npos) return std::nullopt;
  PageMessage m{script.substr(2, open - 2), nullptr};
  const std::string arg = script.substr(open + 1, script.size() - open - 2);
  if (arg.empty()) return m;
  m.arg = Json::parse(arg, nullptr, false);
  if (m.arg.is_discarded()) return std::nullopt;
  return m;
}

// The thread may enter loop() before the constructor body runs, so whatever loop() uses must be
// initialised before ui_.
FakeWindow::FakeWindow(Clock* clock) : clock_(clock), ui_([this] { loop(); }) {}

FakeWindow::~FakeWindow() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  ui_.join();
}

void FakeWindow::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only when stopping, so tasks queued before destruction still
      // run.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without mu_, so a task may call eval() or dispatch() itself.
    task();
  }
}

void FakeWindow::dispatch(std::function<void()> task) {
  if (onDispatch) onDispatch();
  {
    std::lock_guard lock(mu_);
    // The thread id is taken while dispatch() runs, not when the task does; eval() uses it to tell
    // where the work came from.
    queue_.push_back([this, from = std::this_thread::get_id(), task = std::move(task)] {
      queuedBy_ = from;
      task();
    });
  }
  cv_.notify_all();
}

void FakeWindow::eval(const std::string& script) {
  {
    std::lock_guard lock(mu_);
    const bool onUi = std::this_thread::get_id() == ui_.get_id();
    scripts_.push_back(script);
    // queuedBy_ is read only on the UI thread, the one that writes it.
    queuedOnUi_.push_back(onUi && queuedBy_ == ui_.get_id());
    if (!onUi) ++offThread_;
  }
  if (clock_ != nullptr) clock_->notify();  // outside mu_: the clock's waiters read this window
}

void FakeWindow::terminate() {
  std::lock_guard lock(mu_);
  ++terminates_;
}

Error FakeWindow::bind(const std::string& name, Handler handler) {
  std::lock_guard lock(mu_);
  bound_.push_back(name);
  // Binding a name again replaces its handler, while bound_ keeps both entries.
  handlers_[name] = std::move(handler);
  return {};
}

void FakeWindow::whenPageLost(std::function<void()> lost) {
  std::lock_guard lock(mu_);
  lost_ = std::move(lost);
}

void FakeWindow::losePage() {
  std::function<void()> lost;
  {
    std::lock_guard lock(mu_);
    lost = lost_;
  }
  if (lost) dispatch(lost);
  drain();
}

Result<Json> FakeWindow::call(const std::string& name, Json args) {
  Handler handler;
  {
    std::lock_guard lock(mu_);
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return Error::msg("no host function " + name);
    handler = it->second;
  }
  std::promise<Result<Json>> answer;
  auto future = answer.get_future();
  dispatch([&] { answer.set_value(handler(args)); });
  return future.get();
}

void FakeWindow::drain() {
  std::promise<void> done;
  auto future = done.get_future();
  // The queue is first in, first out, so everything dispatched earlier has finished once this
  // marker runs.
  dispatch([&] { done.set_value(); });
  future.wait();
}

std::vector<std::string> FakeWindow::scripts() const {
  std::lock_guard lock(mu_);
  return scripts_;
}

std::vector<PageMessage> FakeWindow::messages() const {
  std::vector<PageMessage> out;
  // A script that cannot be decoded is kept as "?" with its raw text, so it still shows up in a
  // comparison.
  for (const auto& s : scripts()) out.push_back(decodePageScript(s).value_or(PageMessage{"?", s}));
  return out;
}

int FakeWindow::count(const std::string& fn) const {
  int n = 0;
  for (const auto& m : messages()) n += m.fn == fn ? 1 : 0;
  return n;
}

int FakeWindow::countQueuedOffUi(const std::string& fn) const {
  std::vector<std::string> scripts;
  std::vector<bool> onUi;
  {
    // Both lists are copied under one lock so that their indexes match.
    std::lock_guard lock(mu_);
    scripts = scripts_;
    onUi = queuedOnUi_;
  }
  int n = 0;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const auto m = decodePageScript(scripts[i]);
    n += (m && m->fn == fn && !onUi[i]) ? 1 : 0;
  }
  return n;
}

std::vector<std::string> FakeWindow::boundNames() const {
  std::lock_guard lock(mu_);
  return bound_;
}

int FakeWindow::terminateCalls() const {
  std::lock_guard lock(mu_);
  return terminates_;
}

int FakeWindow::offThreadEvals() const {
  std::lock_guard lock(mu_);
  return offThread_;
}

}  // namespace darvia::testing
