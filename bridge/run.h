#pragma once
#include "bridge/bridge_env.h"

namespace darvia {

// The task of one installation run, started only by dStart (which set `running` to 1). Runs the
// pipeline; on failure logs "ERRORE [<step>]: <message>" and sends the fail report. `running`
// returns to 0 on every way out, after the fail report has been queued.
void run(BridgeEnv& env);

// The end of a failed run: logs "ERRORE [<step>]: <message>" and sends the fail report.
void reportRunFailure(BridgeEnv& env, const Error& err);

}  // namespace darvia
