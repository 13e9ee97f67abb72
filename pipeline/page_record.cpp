/*
 * Keeps the latest state of a run under one mutex and turns it back into page calls on demand.
 * sent() overwrites rows, question and end, replay() rebuilds the calls from them, and redirect()
 * installs the callback that later ends reach.
 */
#include "pipeline/page_record.h"

#include <algorithm>

namespace darvia {

void PageRecord::runStarted() {
  std::lock_guard lock(mu_);
  started_ = true;
  steps_.clear();
  question_.reset();
  end_.reset();
}

void PageRecord::sent(std::string_view fn, const PageArg& arg) {
  std::function<void(const PageUpdate&)> told;
  {
    std::lock_guard lock(mu_);
    if (fn == "step") {
      // A new report means the run has gone past any question.
      question_.reset();
      const auto id = arg.find("id");
      if (id == arg.end()) return;
      auto row =
          std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.first == id->second; });
      // A row keeps the place of its first report: prep, verify, then prep again leaves prep
      // first, with its newest detail.
      if (row == steps_.end()) {
        steps_.emplace_back(id->second, arg);
      } else {
        row->second = arg;
      }
    } else if (fn == "ask") {
      question_ = arg;
    } else if (fn == "done" || fn == "fail") {
      question_.reset();
      end_ = PageUpdate{std::string(fn), arg};
      told = told_;
    }
  }
  // Runs on a copy after the lock is released, so the callback can use this record without
  // deadlocking on mu_.
  if (told) told(PageUpdate{std::string(fn), arg});
}

void PageRecord::answered() {
  std::lock_guard lock(mu_);
  question_.reset();
}

std::vector<PageUpdate> PageRecord::replay() const {
  std::lock_guard lock(mu_);
  std::vector<PageUpdate> calls;
  if (!started_) return calls;
  calls.push_back({"resume", {}});
  for (const auto& [id, arg] : steps_) calls.push_back({"step", arg});
  if (end_) {
    calls.push_back(*end_);
  } else if (question_) {
    calls.push_back({"ask", *question_});
  }
  return calls;
}

PageRecord::Redirected PageRecord::redirect(std::function<void(const PageUpdate&)> told) {
  std::optional<PageUpdate> end;
  Redirected out;
  {
    // Setting the callback and copying the end under one lock leaves no gap: an end sent earlier
    // is found here, a later one finds told_ set.
    std::lock_guard lock(mu_);
    told_ = told;
    end = end_;
    out.question = question_;
  }
  out.ended = end.has_value();
  if (end && told) told(*end);
  return out;
}

}  // namespace darvia
