#include "bridge/run.h"

#include "bridge/js.h"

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
}  // namespace

void run(BridgeEnv& env) {
  RunningReset reset(env.state.running);
  const Error err = env.install();
  if (!err) return;
  const std::string step = stepOf(err).value_or("");
  env.log.logf("ERRORE [%s]: %v", step, err);
  js(env.view, "fail", {{"step", step}, {"message", err.message()}, {"log", env.log.path()}});
}

}  // namespace darvia
