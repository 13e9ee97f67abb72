// The end of a run on a PC that RustDesk's ID server accepts late, never, or takes back: the run
// ends on the done screen with the ID and the password every time, and the done report says
// whether the technician can get through, with the final row, the log and the time it cost.
#include <gtest/gtest.h>

#include <optional>

#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;

const std::string kNotReachable =
    "Non ancora collegato al server Darvia, che non ha confermato questo PC: chiama l'assistenza Darvia e "
    "comunica l'ID.";
const std::string kRefused =
    "Il server Darvia non ha accettato questo PC: chiama l'assistenza Darvia e comunica l'ID.";

struct ReachCase {
  const char* name;
  std::optional<Clock::Duration> registeredAfter;
  std::optional<Clock::Duration> clearedAfter;
  bool registered;
  std::string reachText;
  std::string logLine;
  Clock::Duration wait;  // from the first look at the service's file to the done report
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class RegistrationWait : public ::testing::Test,
                         protected InstallationRig,
                         public ::testing::WithParamInterface<ReachCase> {};

TEST_P(RegistrationWait, DoneReportSaysWhetherTheTechnicianGetsThrough) {
  const ReachCase& c = GetParam();
  ops.alreadyInstalled();
  ops.registeredAfter = c.registeredAfter;
  ops.registrationClearedAfter = c.clearedAfter;
  runToEnd();

  const auto messages = view.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), doneMsg("123456789", kPassword, "PC-UFFICIO", c.registered ? "ok" : "no",
                                     c.registered ? kRegisteredText : c.reachText));
  const PageMessage lastRow = messages[messages.size() - 2];
  // The row and the done screen's line say the same: accepted, refused, or not reached.
  const bool refused = !c.registered && c.reachText == kRefused;
  EXPECT_EQ(lastRow, c.registered ? stepMsg("final", "done", "Tutto pronto")
                     : refused    ? stepMsg("final", "warn", "Il server Darvia non ha accettato questo PC")
                                  : stepMsg("final", "warn", "PC non ancora confermato dal server Darvia"));
  EXPECT_EQ(messages[messages.size() - 3],
            stepMsg("final", "active", "Attendo la conferma del server Darvia"));
  {
    std::lock_guard lock(state.resultMu);
    EXPECT_EQ(state.resultID, "123456789");
    EXPECT_EQ(state.resultPassword, kPassword);
  }
  const auto lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], c.logLine);

  const auto first = ops.find("serverRegistration");
  ASSERT_TRUE(first);
  const auto calls = ops.calls();
  Clock::Duration last{};
  for (const auto& call : calls) {
    if (call.what.rfind("serverRegistration", 0) == 0) last = call.at;
  }
  EXPECT_EQ(last - first->at, c.wait);
}

const std::string kConfirmed = "key_confirmed e keys_confirmed.\"rd\" = true";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationWait,
    ::testing::Values(
        ReachCase{"acceptedAtOnce", 0s, std::nullopt, true, "",
                  "server Darvia: registrazione confermata (" + kConfirmed + ")", 2s},
        ReachCase{"acceptedLate", 12s, std::nullopt, true, "",
                  "server Darvia: registrazione confermata (" + kConfirmed + ")", 14s},
        // Seen just before the end: it still gets its 2 s to hold, no more.
        ReachCase{"acceptedAtTheLastLook", 30s, std::nullopt, true, "",
                  "server Darvia: registrazione confermata (" + kConfirmed + ")", 32s},
        ReachCase{"neverAccepted", std::nullopt, std::nullopt, false, kNotReachable,
                  "server Darvia: registrazione non confermata entro 30s (file assente)", 30s},
        ReachCase{"acceptedThenTakenBack", 3s, 4s, false, kRefused,
                  "server Darvia: registrazione annullata dal server entro 30s (key_confirmed non è true)",
                  30s},
        ReachCase{"takenBackAfterItHeld", 0s, 10s, true, "",
                  "server Darvia: registrazione confermata (" + kConfirmed + ")", 2s}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia::testing
