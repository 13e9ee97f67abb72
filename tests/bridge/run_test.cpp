#include <gtest/gtest.h>

#include "bridge/run.h"
#include "core/format.h"
#include "core/threads.h"
#include "tests/support/installation_rig.h"

namespace darvia {
namespace {

using testing::failMsg;
using testing::InstallationRig;
using testing::PageMessage;

struct FailureCase {
  const char* name;
  Error err;
  std::string step;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase; a failing case is then printed by name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RunTask : public ::testing::Test, protected InstallationRig {};
class RunFailures : public RunTask, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailures, AreLoggedAndReportedWithTheirStep) {
  bridge.install = [this] { return GetParam().err; };
  std::vector<int> runningAtDispatch;  // seen by dispatches from the run task
  const auto me = std::this_thread::get_id();
  view.onDispatch = [&] {
    if (std::this_thread::get_id() != me) runningAtDispatch.push_back(state.running.load());
  };
  runToEnd();
  // The hook refers to locals of this test, so it is taken away before they go out of scope.
  view.onDispatch = nullptr;
  const std::string message = GetParam().err.message();
  EXPECT_EQ(view.messages(), std::vector<PageMessage>{failMsg(GetParam().step, message)});
  EXPECT_EQ(logLines(), std::vector<std::string>{"ERRORE [" + GetParam().step + "]: " + message});
  // The fail report is queued while the run still counts as running; a new run may start afterwards.
  EXPECT_EQ(runningAtDispatch, std::vector<int>{1});
  EXPECT_EQ(state.running.load(), 0);
}

// In wrappedStep the page gets the whole wrapped text as the message, while the step "final" still
// comes from the inner error; noStep logs empty brackets, "ERRORE []: ...".
INSTANTIATE_TEST_SUITE_P(
    Errors, RunFailures,
    ::testing::Values(
        FailureCase{"stepError", stepErr("server", "Dopo la configurazione RustDesk non risponde."),
                    "server"},
        FailureCase{"noStep", Error::msg("qualcosa è andato storto"), ""},
        FailureCase{"wrappedStep", errorf("interrotto: %w", stepErr("final", "ID illeggibile")), "final"}),
    [](const auto& info) { return std::string(info.param.name); });

// A task the pipeline could not start ends the run as a failure without a step; the program and
// the next run go on.
TEST_F(RunTask, TaskThatCannotStartEndsTheRunAsAFailure) {
  const ThreadRefused refusal("Resource temporarily unavailable");
  bridge.install = [&refusal]() -> Error { throw refusal; };
  runToEnd();
  const std::string message = std::string("Errore di sistema durante l'installazione: ") + refusal.what();
  EXPECT_EQ(view.messages(), std::vector<PageMessage>{failMsg("", message)});
  EXPECT_EQ(logLines(), std::vector<std::string>{"ERRORE []: " + message});
  EXPECT_EQ(state.running.load(), 0);
  bridge.install = [] { return Error{}; };
  runToEnd();
  EXPECT_EQ(view.count("fail"), 1);
}

TEST_F(RunTask, SuccessSendsNothingMore) {
  bridge.install = [] { return Error{}; };
  runToEnd();
  EXPECT_TRUE(view.messages().empty());
  EXPECT_TRUE(logLines().empty());
  EXPECT_EQ(state.running.load(), 0);
}

TEST_F(RunTask, ANewRunCanStartRightAfterAFailure) {
  bridge.install = [] { return stepErr("prep", "no"); };
  runToEnd();
  runToEnd();
  // The second report shows that the second run did start.
  EXPECT_EQ(view.count("fail"), 2);
}

}  // namespace
}  // namespace darvia
