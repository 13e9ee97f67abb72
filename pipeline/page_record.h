#pragma once
// What the page has been shown of the current installation run: the steps' screen, each step row
// as last reported, the open question, the end (the result or the failure). A page that is loaded
// anew while the run goes on (the browser failed and was brought back) is brought to the same
// place from it; when there is no page any more, what it would have shown is handed elsewhere.
// Used from the UI thread and from tests' threads: every member is guarded.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/threads.h"

namespace darvia {

// The argument of a page function: a JSON object whose member values are texts.
using PageArg = std::map<std::string, std::string>;

// One call of a page function, as the host sends it.
struct PageUpdate {
  std::string fn;
  PageArg arg;
  bool operator==(const PageUpdate&) const = default;
};

class PageRecord {
 public:
  // A run starts and the page shows its steps, all waiting: what an earlier run showed is
  // forgotten.
  void runStarted();
  // The page was sent this call. "step", "ask", "done" and "fail" make up what it shows; other
  // calls change nothing here.
  void sent(std::string_view fn, const PageArg& arg);
  // The user answered the open question.
  void answered();

  // The calls that bring a freshly loaded page to what the page shows now: "resume" (the steps'
  // screen, all rows waiting), a "step" for every reported row in the order the rows were first
  // reported, then the end ("done" or "fail") or else the open question ("ask"). Nothing when no
  // run has started.
  std::vector<PageUpdate> replay() const;

  // From now on there is no page: the end, when there is one, and every end sent later go to
  // `told` instead (called outside the lock, on the thread that sent the call).
  struct Redirected {
    bool ended = false;               // the run's end was there already, and went to `told`
    std::optional<PageArg> question;  // the open question, which nobody can answer on a page now
  };
  Redirected redirect(std::function<void(const PageUpdate&)> told);

 private:
  mutable Mutex mu_;
  bool started_ = false;
  std::vector<std::pair<std::string, PageArg>> steps_;  // row id → its last report
  std::optional<PageArg> question_;
  std::optional<PageUpdate> end_;
  std::function<void(const PageUpdate&)> told_;
};

}  // namespace darvia
