#pragma once
// When the page is gone for good (the browser engine failed and could not be brought back), the
// user still learns how the run ends: what the page would have shown is told in message boxes,
// above all the ID and the password of a finished run, which are set in RustDesk and must not be
// lost with the page. A question nobody can answer now is answered no, the safe choice.
#include <string>

#include "bridge/bridge_env.h"
#include "pipeline/page_record.h"

namespace darvia {

// Called once, on the UI thread, when the window reports the page lost.
void pageLost(BridgeEnv& env);

// What the user is told, for a run's end ("done" or "fail") or, without one, when the page is
// lost before a run or while one goes on.
std::string lostPageEndText(const PageUpdate& end);
std::string lostPageIdleText();
// The line the box shows after the user asked it to copy ID and password.
std::string lostPageCopyLine(bool copied);
std::string lostPageRunningText();

}  // namespace darvia
