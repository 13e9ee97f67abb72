#include "bridge/host_functions.h"
#include "bridge/page_lost.h"
#include "platform/bind.h"

namespace darvia {

void bindHostFunctions(Window& view, BridgeEnv& env) {
  // A refused registration leaves the page without that function; nothing better can be done here.
  (void)bindTyped(view, "dStart", [&env]() -> bool { return dStart(env); });
  (void)bindTyped(view, "dConfirm",
                  [&env](bool answer, const std::string& question) { dConfirm(env, answer, question); });
  (void)bindTyped(view, "dCopy", [&env](const std::string& what) -> bool { return dCopy(env, what); });
  (void)bindTyped(view, "dOpenLog", [&env]() { dOpenLog(env); });
  (void)bindTyped(view, "dClose", [&env]() { dClose(env); });
  (void)bindTyped(view, "dInfo", [&env]() -> std::map<std::string, std::string> { return dInfo(env); });
  view.whenPageLost([&env] { pageLost(env); });
}

}  // namespace darvia
