// The moment the page shows the results: its copy buttons act at once, so the results must be
// stored before the done report leaves the run.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

class ResultsAtDone : public ::testing::Test, protected InstallationRig {};

TEST_F(ResultsAtDone, TheResultsAreStoredWhenTheDoneReportIsDispatched) {
  // What was stored at each dispatch to the window, as the dispatching task saw it; "locked" when
  // the results' lock was held across the dispatch. The test's own calls (start, drain) don't count.
  std::mutex mu;
  std::vector<std::string> storedAt;
  const auto self = std::this_thread::get_id();
  view.onDispatch = [&] {
    if (std::this_thread::get_id() == self) return;
    std::string seen;
    {
      std::unique_lock lock(state.resultMu, std::try_to_lock);
      seen = lock.owns_lock() ? state.resultID + "/" + state.resultPassword : "locked";
    }
    std::lock_guard guard(mu);
    storedAt.push_back(seen);
  };
  runToEnd();
  view.onDispatch = nullptr;

  const std::vector<PageMessage> messages = view.messages();
  ASSERT_FALSE(messages.empty());
  ASSERT_EQ(messages.back().fn, "done");
  std::lock_guard guard(mu);
  ASSERT_EQ(storedAt.size(), messages.size()) << "every dispatch is one page message";
  EXPECT_EQ(storedAt.back(), "123456789/" + kPassword);

  // A copy right after the results appear succeeds.
  EXPECT_EQ(view.call("dCopy", darvia::Json::array({"password"})).value, true);
  EXPECT_EQ(clipboard.writes(), std::vector<std::string>{kPassword});
}

}  // namespace
}  // namespace darvia::testing
