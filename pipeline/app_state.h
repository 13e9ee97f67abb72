#pragma once
// The state shared between the page's host functions (UI thread) and the installation run (its
// own task). Created once at start-up; lives until the process ends.
#include <atomic>
#include <mutex>
#include <string>

#include "core/clock.h"
#include "core/threads.h"
#include "pipeline/page_record.h"
#include "pipeline/question_desk.h"

namespace darvia {

struct AppState {
  explicit AppState(Clock& clock) : questions(clock) {}

  // 1 while a run is in progress; changed only by atomic exchange (dStart sets it, run clears it).
  std::atomic<int> running{0};
  // The run's question and the one answer that belongs to it.
  QuestionDesk questions;
  // Guards the two result texts. An empty ID means there is no result.
  Mutex resultMu;
  std::string resultID, resultPassword;
  // What the page shows of the run, to show it again to a page loaded anew.
  PageRecord page;
};

}  // namespace darvia
