#pragma once
// The run's question to the user and the answer that belongs to it. Every question gets an
// identity of its own, which the page sends back with its answer; an answer with no question open,
// for another question, or a second one for the same question is refused (the caller logs it), so
// an answer offered before the question is asked can never answer it.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/channel.h"
#include "core/clock.h"
#include "core/threads.h"

namespace darvia {

class QuestionDesk {
 public:
  explicit QuestionDesk(Clock& clock) : answers_(clock) {}

  // Opens a new question and returns its identity; a question still open is closed first.
  std::string open();
  // The page's answer to question `id`: true when it was taken, false when it was refused.
  bool answer(std::string_view id, bool yes);
  // The host's own answer to whatever question is open (there is no page to ask any more); false
  // when none is open.
  bool answerOpen(bool yes);
  // Waits with no time limit for the answer to the open question, and closes it.
  bool wait();
  // Closes any open question and forgets an answer not yet taken.
  void close();

 private:
  Mutex mu_;
  std::uint64_t last_ = 0;
  std::string open_;  // identity of the open question, not yet answered; empty when none
  Channel<bool> answers_;
};

}  // namespace darvia
