/*
 * Turns failure reports into one decision each: ignore, reload, restart or give up. Reloads and
 * restarts draw on the same budget in spend(), and it is not refilled. Once lost_ is set, both
 * entry points answer Ignore, so GiveUp is returned a single time.
 */
#include "platform/engine_recovery.h"

#include "core/format.h"
#include "platform/engine_attempts.h"

namespace darvia {

namespace {
constexpr std::int32_t kBrowserProcessExited = 0;
constexpr std::int32_t kRenderProcessExited = 1;
constexpr std::int32_t kRenderProcessUnresponsive = 2;
}  // namespace

Recovery EngineRecovery::failed(std::int32_t kind) {
  if (lost_) return Recovery::Ignore;
  switch (kind) {
    case kBrowserProcessExited:
      return spend(Recovery::Restart);
    case kRenderProcessExited:
      return spend(Recovery::Reload);
    case kRenderProcessUnresponsive:
      return unresponsive();
    default:
      return Recovery::Ignore;
  }
}

Recovery EngineRecovery::unresponsive() {
  const Clock::TimePoint now = clock_.now();
  // Reports at 0, 5, 10, 15 and 20 s form one spell, and the fifth asks for the reload; a silence
  // of 11 s would start the count again.
  if (!unresponsiveSince_ || now - unresponsiveLast_ > kUnresponsiveGap) unresponsiveSince_ = now;
  unresponsiveLast_ = now;
  if (now - *unresponsiveSince_ < kUnresponsiveReload) return Recovery::Ignore;
  // Without this reset the next report would still be past the limit and spend another attempt at
  // once.
  unresponsiveSince_.reset();
  return spend(Recovery::Reload);
}

Recovery EngineRecovery::restartFailed(std::uint32_t code) {
  if (lost_) return Recovery::Ignore;
  if (engineFailureFinal(code)) {
    lost_ = true;
    return Recovery::GiveUp;
  }
  return spend(Recovery::Restart);
}

Recovery EngineRecovery::spend(Recovery action) {
  if (left_ <= 0) {
    lost_ = true;
    return Recovery::GiveUp;
  }
  --left_;
  // restartPause() shifts 500 ms by this count, so it is read after the decision: 1 s for the
  // first restart, 4 s for the third.
  if (action == Recovery::Restart) ++restarts_;
  return action;
}

std::string processFailureText(std::int32_t kind) {
  switch (kind) {
    case 0:
      return "il processo del browser è terminato";
    case 1:
      return "il processo che mostra la pagina è terminato";
    case 2:
      return "il processo che mostra la pagina non risponde";
    case 3:
      return "il processo di un riquadro della pagina è terminato";
    case 4:
      return "un processo di servizio del browser è terminato";
    case 5:
      return "il processo di supporto della sandbox è terminato";
    case 6:
      return "il processo grafico del browser è terminato";
    default:
      return format("un processo del browser è terminato (tipo %d)", kind);
  }
}

}  // namespace darvia
