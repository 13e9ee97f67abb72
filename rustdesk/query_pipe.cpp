#include "rustdesk/query_pipe.h"

#include "core/text.h"

namespace darvia {

PipeState judgePipe(const PipeServerFacts& facts, std::string_view rdExe) {
  // A pipe whose server could not be asked (every instance busy) is looked at again.
  if (!facts.present || facts.pid == 0) return PipeState::absent;
  // What cannot be read is not known to be RustDesk's.
  if (facts.image.empty() || facts.user.empty() || facts.serviceUser.empty()) return PipeState::foreign;
  if (!samePath(facts.image, rdExe) || facts.user != facts.serviceUser) return PipeState::foreign;
  return PipeState::ready;
}

PipeState RustDeskPipe::pipeNow() { return judgePipe(probe_->look(), rdExe_); }

PipeState RustDeskPipe::waitForPipe(Clock::Duration limit) {
  const Clock::TimePoint deadline = clock_->now() + limit;
  unsigned long logged = 0;
  for (;;) {
    const PipeServerFacts facts = probe_->look();
    const PipeState state = judgePipe(facts, rdExe_);
    if (state == PipeState::ready) return state;
    if (state == PipeState::foreign && facts.pid != logged) {
      logged = facts.pid;
      log_->logf(
          "la pipe di RustDesk è servita da un altro programma: %q (processo %d, utente %q; servizio %q)",
          facts.image, static_cast<long long>(facts.pid), facts.user, facts.serviceUser);
    }
    if (clock_->now() >= deadline) return state;
    clock_->sleepFor(std::chrono::seconds(1));
  }
}

}  // namespace darvia
