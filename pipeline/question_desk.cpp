#include "pipeline/question_desk.h"

namespace darvia {

std::string QuestionDesk::open() {
  std::lock_guard lock(mu_);
  (void)answers_.tryTake();
  open_ = "q" + std::to_string(++last_);
  return open_;
}

bool QuestionDesk::answer(std::string_view id, bool yes) {
  std::lock_guard lock(mu_);
  if (open_.empty() || id != open_) return false;
  open_.clear();  // one answer per question
  return answers_.offer(yes);
}

bool QuestionDesk::answerOpen(bool yes) {
  std::lock_guard lock(mu_);
  if (open_.empty()) return false;
  open_.clear();
  return answers_.offer(yes);
}

bool QuestionDesk::wait() {
  const bool yes = answers_.take();
  std::lock_guard lock(mu_);
  open_.clear();
  return yes;
}

void QuestionDesk::close() {
  std::lock_guard lock(mu_);
  open_.clear();
  (void)answers_.tryTake();
}

}  // namespace darvia
