#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bridge/foreground_gate.h"
#include "core/virtual_clock.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;

// One look of the dialog's timer: how long after the previous one, and whether the dialog was
// the foreground window; then whether the button was open.
struct Look {
  std::chrono::milliseconds after;
  bool foreground;
  bool open;
};
struct GateCase {
  const char* name;
  std::vector<Look> looks;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, OpensOnlyAfterAnUnbrokenStretchInTheForeground) {
  VirtualClock clock;
  VirtualClock::Actor actor(clock);
  ForegroundGate gate(clock);
  EXPECT_FALSE(gate.open());
  int i = 0;
  for (const Look& look : GetParam().looks) {
    clock.sleepFor(look.after);
    EXPECT_EQ(gate.look(look.foreground), look.open) << "look " << i;
    EXPECT_EQ(gate.open(), look.open) << "look " << i;
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, Gate,
    ::testing::Values(
        GateCase{"closedWhenShown", {{0ms, true, false}}},
        GateCase{"opensAtOneAndAHalfSeconds",
                 {{0ms, true, false}, {200ms, true, false}, {1299ms, true, false}, {1ms, true, true}}},
        GateCase{"staysOpenInTheForeground", {{0ms, true, false}, {1500ms, true, true}, {60s, true, true}}},
        // The time counts from the first look that saw the foreground, not from the dialog's start.
        GateCase{"countsFromTheForegroundOnly",
                 {{0ms, false, false},
                  {5s, false, false},
                  {0ms, true, false},
                  {1499ms, true, false},
                  {1ms, true, true}}},
        GateCase{"closesWhenTheForegroundIsLost",
                 {{0ms, true, false}, {1500ms, true, true}, {200ms, false, false}}},
        // Back in the foreground after another window had it: the whole stretch again.
        GateCase{"startsAgainAfterEachReactivation",
                 {{0ms, true, false},
                  {1400ms, true, false},
                  {200ms, false, false},
                  {200ms, true, false},
                  {1400ms, true, false},
                  {100ms, true, true},
                  {10ms, false, false},
                  {0ms, true, false},
                  {1500ms, true, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia
