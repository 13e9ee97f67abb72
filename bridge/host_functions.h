#pragma once
// The six functions the page calls (dStart, dConfirm, dCopy, dOpenLog, dClose, dInfo). They run
// on the UI thread, one at a time, and never wait for the installation run.
#include <map>
#include <string>

#include "bridge/bridge_env.h"

namespace darvia {

// Starts a run task unless one is in progress; true when it started one. A task that cannot be
// started ends as a failed run does: logged and reported to the page.
bool dStart(BridgeEnv& env);
// Hands the user's answer to the run's question `question` (the identity the ask message carried);
// an answer with no such question open, or a second one, is dropped and logged.
void dConfirm(BridgeEnv& env, bool answer, const std::string& question);
// Copies "id", "password" or (any other selector) the four-line summary of the last successful
// run; false when there is no result or the clipboard refused. Logs the selector, never the text.
bool dCopy(BridgeEnv& env, const std::string& what);
// Opens the log in Notepad; nothing happens when it can't be started.
void dOpenLog(BridgeEnv& env);
// Ends the window's message loop, and with it the program.
void dClose(BridgeEnv& env);
// "version", "pc" (empty when unknown) and "installed" ("true"/"false"). Called by the page as it
// loads: a page loaded anew during or after a run is then sent the calls that bring it to what the
// run has shown (PageRecord::replay).
std::map<std::string, std::string> dInfo(BridgeEnv& env);

// The text dCopy puts on the clipboard for a selector other than "id" and "password".
std::string copySummary(const std::string& pc, const std::string& id, const std::string& password,
                        const LocalTime& when);

// Registers the six with the window, in the order above, and what happens when the window loses
// its page for good (bridge/page_lost.h).
void bindHostFunctions(Window& view, BridgeEnv& env);

}  // namespace darvia
