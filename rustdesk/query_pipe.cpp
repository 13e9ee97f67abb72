#include "rustdesk/query_pipe.h"

#include "core/text.h"

namespace darvia {

PipeState judgePipe(const PipeServerFacts& facts, std::string_view rdExe) {
  // A pipe whose server could not be asked (every instance busy) is looked at again.
  if (!facts.present || facts.pid == 0) return PipeState::absent;
  if (facts.image.empty() || !samePath(facts.image, rdExe)) return PipeState::foreign;
  if (facts.serviceUser.empty()) return PipeState::foreign;
  if (facts.user.empty()) return facts.serviceChild ? PipeState::ready : PipeState::foreign;
  return facts.user == facts.serviceUser ? PipeState::ready : PipeState::foreign;
}

PipeState RustDeskPipe::judged(const PipeServerFacts& facts) {
  const PipeState state = judgePipe(facts, rdExe_);
  if (state == PipeState::absent || facts.pid == logged_) return state;
  logged_ = facts.pid;
  if (state == PipeState::foreign) {
    log_->logf(
        "la pipe di RustDesk è servita da un altro programma: %q (processo %d, utente %q; servizio %q)",
        facts.image, static_cast<long long>(facts.pid), facts.user, facts.serviceUser);
  } else if (facts.user.empty()) {
    log_->logf(
        "la pipe di RustDesk è servita da %q (processo %d), avviato dal servizio RustDesk: il suo account "
        "non "
        "si legge, conta il programma installato avviato dal servizio",
        facts.image, static_cast<long long>(facts.pid));
  } else {
    logged_ = 0;  // RustDesk's own, readable: nothing to say
  }
  return state;
}

PipeState RustDeskPipe::pipeNow() { return judged(probe_->look()); }

PipeState RustDeskPipe::waitForPipe(Clock::Duration limit) {
  const Clock::TimePoint deadline = clock_->now() + limit;
  for (;;) {
    const PipeState state = judged(probe_->look());
    if (state != PipeState::absent) return state;
    if (clock_->now() >= deadline) return state;
    clock_->sleepFor(std::chrono::seconds(1));
  }
}

}  // namespace darvia
