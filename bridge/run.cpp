#include "bridge/run.h"

#include "core/format.h"
#include "core/threads.h"
#include "pipeline/js.h"

namespace darvia {

namespace {
// Clears `running` when the run task leaves, whichever way it leaves.
class RunningReset {
 public:
  explicit RunningReset(std::atomic<int>& running) : running_(running) {}
  ~RunningReset() { running_.exchange(0); }
  RunningReset(const RunningReset&) = delete;
  RunningReset& operator=(const RunningReset&) = delete;

 private:
  std::atomic<int>& running_;
};

// The run's pipeline; a task it could not start (the system refused a thread) ends it like any
// other failure instead of ending the program.
Error runPipeline(BridgeEnv& env) {
  try {
    return env.install();
  } catch (const ThreadRefused& e) {
    return errorf("Errore di sistema durante l'installazione: %s", e.what());
  }
}
}  // namespace

void run(BridgeEnv& env) {
  RunningReset reset(env.state.running);
  const Error err = runPipeline(env);
  if (err) reportRunFailure(env, err);
}

void reportRunFailure(BridgeEnv& env, const Error& err) {
  const std::string step = stepOf(err).value_or("");
  env.log.logf("ERRORE [%s]: %v", step, err);
  js(env.view, env.state.page, "fail", {{"step", step}, {"message", err.message()}, {"log", env.log.path()}});
}

}  // namespace darvia
