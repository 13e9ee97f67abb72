// The page's calls around whole runs: starting twice, stale answers, copying while a new run goes
// on, texts that need escaping, and calls in any order with any arguments.
#include <gtest/gtest.h>

#include <random>

#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

using json = darvia::Json;
using namespace std::chrono_literals;

class PageCalls : public ::testing::Test, protected InstallationRig {
 protected:
  // Starts a run that stops at the signature question, and waits until the question is shown.
  void startUntilAsked() {
    ops.exePresent = false;
    ops.servicePresent = false;
    ops.signature = {"", false, Error::msg("file non firmato")};
    const int asked = view.count("ask");
    VirtualClock::Actor me(clock);
    ASSERT_EQ(view.call("dStart").value, true);
    clock.wait([&] { return view.count("ask") > asked; });
  }
  // Answers and waits for the end of the run.
  void answerAndFinish(bool answer) {
    VirtualClock::Actor me(clock);
    view.call("dConfirm", json::array({answer, lastQuestion(view)}));
    clock.wait([&] { return state.running.load() == 0; });
    view.drain();
  }
};

TEST_F(PageCalls, TwoQuickStartsMakeOneRun) {
  startUntilAsked();
  EXPECT_EQ(view.call("dStart").value, false);
  answerAndFinish(true);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(view.count("done"), 1);
  EXPECT_EQ(view.count("ask"), 1);
}

// An answer given while nothing was asked, even one naming the identity the question will get, is
// dropped and logged: the run's question waits for its own answer, and "Interrompi" installs nothing.
TEST_F(PageCalls, AnswerBeforeTheQuestionIsDropped) {
  ops.signature = {"", false, Error::msg("file non firmato")};
  view.call("dConfirm", json::array({true, "q1"}));
  runToEnd({false});
  EXPECT_EQ(lastQuestion(view), "q1");
  EXPECT_EQ(view.messages().back(),
            failMsg("verify", "Installazione interrotta: la firma digitale dell'installer non è valida."));
  EXPECT_FALSE(ops.find("start "));
  EXPECT_EQ(logLines().front(), "risposta ignorata: nessuna domanda aperta \"q1\" (risposta true)");
}

TEST_F(PageCalls, CopyDuringALaterRunFindsNoResult) {
  ops.alreadyInstalled();
  runToEnd();
  EXPECT_EQ(view.call("dCopy", json::array({"id"})).value, true);

  startUntilAsked();
  EXPECT_EQ(view.call("dCopy", json::array({"id"})).value, false);
  EXPECT_EQ(view.call("dCopy", json::array({"all"})).value, false);
  answerAndFinish(true);

  EXPECT_EQ(view.call("dCopy", json::array({"password"})).value, true);
  EXPECT_EQ(clipboard.writes(), (std::vector<std::string>{"123456789", kPassword}));
}

TEST_F(PageCalls, FailedRunAfterASuccessLeavesNoResult) {
  ops.alreadyInstalled();
  runToEnd();
  ops.noIdOnCall = {5};  // the second run's first ID query
  runToEnd();
  EXPECT_EQ(view.messages().back().fn, "fail");
  EXPECT_EQ(result(), std::make_pair(std::string(), std::string()));
  EXPECT_EQ(view.call("dCopy", json::array({"id"})).value, false);
}

const std::string kAwkward =
    "PC \"Ufficio\" \\\\server\\c$\r\nriga\xE2\x80\xA8"
    "due\xE2\x80\xA9"
    "fine </script>";

TEST_F(PageCalls, AwkwardTextsReachThePageUnchanged) {
  ops.alreadyInstalled();
  ops.host = kAwkward;
  runToEnd();
  EXPECT_EQ(view.messages().back(), doneMsg("123456789", kPassword, kAwkward));

  ops.exePresent = false;
  ops.local = "";
  ops.download = Error::msg(kAwkward);
  runToEnd();
  EXPECT_EQ(view.messages().back().arg["message"],
            "Non riesco a ottenere RustDesk: " + kAwkward +
                ". Copia l'installer ufficiale (rustdesk-X.X.X-x86_64.msi) nella stessa cartella di questo "
                "programma e riprova.");
  for (const auto& script : view.scripts()) {
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos);
    EXPECT_EQ(script.find_first_of("\r\n"), std::string::npos);
  }
}

// Any host function, with any arguments, in any order, while runs come and go: never more than
// one run, every run ends with its fail or done report, nothing hangs.
TEST_F(PageCalls, AnyCallsInAnyOrderLeaveTheProgramConsistent) {
  ops.signature = {"", false, Error::msg("file non firmato")};
  ops.installerRuns = 2s;
  ops.exeAfter = 1s;
  ops.serviceAfter = 1s;
  std::mt19937 random(20240307);
  const std::vector<std::string> names{"dStart", "dConfirm", "dCopy",   "dOpenLog",
                                       "dClose", "dInfo",    "dNothing"};
  const std::vector<json> values{true, false, "id", "all",   "password",     "",
                                 1,    -7,    2.5,  nullptr, json::object(), json::array()};
  for (int i = 0; i < 3000; ++i) {
    if (i % 150 == 0) ops.uninstall();  // now and then a run has to install (and ask) again
    json args = json::array();
    const int count = static_cast<int>(random() % 4 == 0 ? random() % 3 : (random() % 4 == 1 ? 1 : 0));
    for (int k = 0; k < count; ++k) args.push_back(values[random() % values.size()]);
    const std::string& name = names[random() % names.size()];
    const auto reply = view.call(name, args);
    if (name == "dStart" && reply.ok()) {
      EXPECT_TRUE(reply.value.is_boolean());
    }
  }
  // The user finally stops whatever is still asking.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (state.running.load() != 0 && std::chrono::steady_clock::now() < limit) {
    view.call("dConfirm", json::array({false, lastQuestion(view)}));
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(state.running.load(), 0) << "a run never ended";
  ASSERT_TRUE(clock.joinTasks());
  view.drain();

  EXPECT_LE(mostActiveRuns.load(), 1);
  EXPECT_GT(runs.load(), 0);
  // Each run's own end report (a page loaded anew, which calls dInfo, gets the last one again).
  EXPECT_EQ(view.countQueuedOffUi("fail") + view.countQueuedOffUi("done"), runs.load());
  EXPECT_EQ(view.offThreadEvals(), 0);
  const bool lastSucceeded = view.messages().back().fn == "done";
  EXPECT_EQ(result().first.empty(), !lastSucceeded);
  EXPECT_EQ(sys.content(log.path()).find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace darvia::testing
