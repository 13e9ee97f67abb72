/*
 * Surrounds RustDesk's commands with checks of the pipe and accepts an answer only when the checks
 * after it pass too. run does this for a single command, waitForID hands its checks to the wait as
 * a callback, and setPassword builds on run and compares the stored password before and after.
 * They share foreign_: once noted sets it, looks and waitForServer answer foreign without asking
 * the pipe, until newRun clears it.
 */
#include "rustdesk/pipe_guard.h"

namespace darvia {

PipeState PipeGuard::noted(PipeState state) {
  if (state == PipeState::foreign) foreign_ = true;
  return state;
}

PipeState PipeGuard::waitForServer(Clock::Duration limit) {
  if (foreign_) return PipeState::foreign;
  return noted(pipe_.waitForPipe(limit));
}

PipeState PipeGuard::looks() {
  for (int i = 0; i < kPipeLooks && !foreign_; ++i) {
    const PipeState state = noted(pipe_.pipeNow());
    if (state != PipeState::ready) return state;
  }
  // With foreign_ already set the loop makes no look, so the flag itself must give the answer.
  return foreign_ ? PipeState::foreign : PipeState::ready;
}

PipeState PipeGuard::before() {
  const PipeState state = looks();
  if (state != PipeState::absent) return state;
  const PipeState waited = waitForServer(kPipeWait);
  // A ready answer from the wait is one sighting only, so the full round of looks still follows.
  return waited == PipeState::ready ? looks() : waited;
}

PipeGuard::Answer PipeGuard::run(Clock::Duration limit, std::string_view secret,
                                 const std::vector<std::string>& args) {
  Answer answer;
  answer.pipe = before();
  if (answer.pipe != PipeState::ready) return answer;
  answer.out = commands_.runRD(limit, secret, args);
  answer.ran = true;
  // Overwrites the state found before the command. ran stays true, so a caller can tell a command
  // whose answer is void from one that was not started.
  answer.pipe = looks();
  return answer;
}

PipeGuard::ID PipeGuard::waitForID(Clock::Duration limit) {
  // Every read of the wait between looks: the last look decides what the wait's answer is worth.
  struct Looks final : ReadLooks {
    explicit Looks(PipeGuard& guard) : guard(guard) {}
    bool pass(bool after) override {
      state = after ? guard.looks() : guard.before();
      return state == PipeState::ready;
    }
    PipeGuard& guard;
    PipeState state = PipeState::ready;
  } looks(*this);
  ID read;
  std::string id = commands_.waitForID(limit, looks);
  // A foreign sighting outranks the state of the last look, and an ID read in any state but ready
  // is dropped.
  read.pipe = foreign_ ? PipeState::foreign : looks.state;
  if (read.pipe == PipeState::ready) read.id = std::move(id);
  return read;
}

PipeGuard::Password PipeGuard::setPassword(const std::string& password) {
  constexpr int kReads = 4;
  constexpr auto kReadPause = std::chrono::milliseconds(250);
  Password set;
  // Read before the command, because the proof is a difference from this value. If all four reads
  // fail, the command is still sent but can't be confirmed.
  Result<std::string> was = files_.servicePasswordStorage();
  for (int i = 1; i < kReads && !was.ok(); ++i) {
    clock_.sleepFor(kReadPause);
    was = files_.servicePasswordStorage();
  }
  set.sent = run(std::chrono::seconds(60), password, {"--password", password});
  if (!was.ok() || set.sent.pipe != PipeState::ready ||
      set.sent.out.output.find("Done!") == std::string::npos)
    return set;
  for (int i = 0; i < kReads && !set.confirmed; ++i) {
    if (i > 0) clock_.sleepFor(kReadPause);
    const Result<std::string> now = files_.servicePasswordStorage();
    // An empty or unchanged storage doesn't confirm; the loop reads again, up to four times with
    // 250 ms between reads.
    set.confirmed = now.ok() && !now.value.empty() && now.value != was.value;
  }
  return set;
}

}  // namespace darvia
