// A page that comes back after its browser failed gets the run's state again; a page that is lost
// for good leaves the user with the run's end in a message, never with a password set in RustDesk
// and shown nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bridge/page_lost.h"
#include "tests/support/installation_rig.h"

namespace darvia {
namespace {

using json = darvia::Json;
using testing::InstallationRig;
using testing::PageMessage;

class PageRecovery : public ::testing::Test, protected InstallationRig {
 protected:
  PageRecovery() { ops.signature = {"Purslane Ltd", true, {}}; }

  // Presses start and waits, on the virtual clock, until the page has been sent `fn` `count` times.
  // The test's thread takes part in the clock (Actor) for the whole test, so that the run stands
  // still between the test's steps.
  void startAndWaitFor(const std::string& fn, int count = 1) {
    ASSERT_EQ(view.call("dStart").value, true);
    clock.wait([&] { return view.count(fn) >= count || state.running.load() == 0; });
    view.drain();
    ASSERT_GE(view.count(fn), count) << "the run ended first";
  }
  // Presses start and waits until the run has started the installer and waits for it: the run is
  // in its middle, and stays there while the test's thread does not wait on the clock.
  void startAndWaitForTheInstaller() {
    ASSERT_EQ(view.call("dStart").value, true);
    // Looked at between short sleeps, not inside a clock wait: the fake takes its own lock and
    // then the clock's.
    while (!ops.find("start ") && state.running.load() != 0) clock.sleepFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(ops.find("start ")) << "the run ended first";
    view.drain();
  }
  void waitForTheEnd() {
    clock.wait([&] { return state.running.load() == 0; });
    view.drain();
  }
  // The page loads anew: it calls dInfo, and what reaches it afterwards is returned.
  // The page loads anew: it calls dInfo. What the page had been sent before the replay began, and
  // the replay (sent by one task, so nothing comes between its calls, while the run may go on).
  struct Reload {
    std::vector<PageMessage> before, replayed;
    bool any = false;  // a replay came at all
  };
  Reload reload() {
    const std::size_t from = view.messages().size();
    EXPECT_TRUE(view.call("dInfo").value.is_object());
    view.drain();
    const auto all = view.messages();
    const auto start =
        std::find(all.begin() + static_cast<long>(from), all.end(), PageMessage{"resume", json::object()});
    if (start == all.end()) return {all, {}, false};
    std::vector<PageMessage> before(all.begin(), start);
    const auto length = std::min<long>(static_cast<long>(shownBy(before).size()), all.end() - start);
    return {before, {start, start + length}, true};
  }
  std::vector<std::string> toldTexts() {
    std::lock_guard lock(toldMu);
    return told;
  }
  // What the page shows now, from what it was sent: each row's last report in first-report
  // order, then the end or the open question.
  static std::vector<PageMessage> shownBy(const std::vector<PageMessage>& sent) {
    std::vector<PageMessage> rows, last;
    for (const auto& m : sent) {
      if (m.fn == "step") {
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.arg["id"] == m.arg["id"]; });
        if (row == rows.end()) {
          rows.push_back(m);
        } else {
          *row = m;
        }
        if (!last.empty() && last.back().fn == "ask") last.clear();
      } else if (m.fn == "ask" || m.fn == "done" || m.fn == "fail") {
        last = {m};
      }
    }
    rows.insert(rows.begin(), PageMessage{"resume", json::object()});
    rows.insert(rows.end(), last.begin(), last.end());
    return rows;
  }
};

TEST_F(PageRecovery, AFreshPageGetsNothingBeforeARun) { EXPECT_FALSE(reload().any); }

TEST_F(PageRecovery, APageLoadedAnewDuringTheQuestionIsAskedAgainAndTheRunGoesOnWithTheAnswer) {
  VirtualClock::Actor me(clock);
  ops.signature = {"Ignoto srl", false, Error::msg("firma non attendibile")};
  startAndWaitFor("ask");
  const auto atTheQuestion = reload();
  ASSERT_TRUE(atTheQuestion.any);
  EXPECT_EQ(atTheQuestion.replayed, shownBy(atTheQuestion.before));
  ASSERT_FALSE(atTheQuestion.replayed.empty());
  EXPECT_EQ(atTheQuestion.replayed.back().fn, "ask");
  EXPECT_EQ(atTheQuestion.replayed.back(), atTheQuestion.before.back());

  // Answered on the new page: the run goes on and ends, and yet another page gets the done screen.
  view.call("dConfirm", json::array({true, testing::lastQuestion(view)}));
  waitForTheEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  const auto atTheEnd = reload();
  ASSERT_TRUE(atTheEnd.any);
  EXPECT_EQ(atTheEnd.replayed, shownBy(atTheEnd.before));
  EXPECT_EQ(atTheEnd.replayed.back(), atTheEnd.before.back());
  EXPECT_EQ(atTheEnd.replayed.back().arg["password"], result().second);
}

TEST_F(PageRecovery, APageLoadedAnewInTheMiddleOfTheRunShowsTheRowsSoFarAndTheRestFollows) {
  VirtualClock::Actor me(clock);
  startAndWaitForTheInstaller();
  const auto midway = reload();
  ASSERT_TRUE(midway.any);
  EXPECT_EQ(midway.replayed, shownBy(midway.before));
  EXPECT_GE(midway.replayed.size(), 3u);
  waitForTheEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  EXPECT_TRUE(toldTexts().empty());
}

TEST_F(PageRecovery, LostBeforeARunTellsTheUserToStartAgain) {
  view.losePage();
  EXPECT_EQ(toldTexts(), std::vector<std::string>{lostPageIdleText()});
}

TEST_F(PageRecovery, LostDuringARunTellsTheIdAndPasswordWhenItEnds) {
  VirtualClock::Actor me(clock);
  startAndWaitForTheInstaller();
  view.losePage();
  waitForTheEnd();
  const auto [id, password] = result();
  ASSERT_FALSE(password.empty());
  const auto texts = toldTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], lostPageRunningText());
  EXPECT_NE(texts[1].find("ID RustDesk: " + id + "\nPassword: " + password + "\n"), std::string::npos)
      << texts[1];
  EXPECT_EQ(sys.content(log.path()).find(password), std::string::npos) << "the password reached the log";
}

TEST_F(PageRecovery, LostOnTheDoneScreenTellsTheIdAndPasswordAtOnce) {
  VirtualClock::Actor me(clock);
  startAndWaitFor("done");
  view.losePage();
  const auto [id, password] = result();
  const auto texts = toldTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], lostPageEndText({"done", view.messages().back().arg.get<PageArg>()}));
  EXPECT_NE(texts[0].find(password), std::string::npos);
  EXPECT_NE(texts[0].find(id), std::string::npos);
}

// The box with the ID and the password offers the program's own copy (kept out of clipboard
// history, cleared after 60 seconds), made on the UI thread (where the box is) as the done
// screen's is; it no longer
// points to Ctrl+C, which would put the password on the ordinary clipboard.
TEST_F(PageRecovery, TheBoxWithTheResultCopiesThroughTheProgramsClipboard) {
  VirtualClock::Actor me(clock);
  startAndWaitFor("done");
  view.losePage();
  const auto [id, password] = result();
  const auto texts = toldTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].find("Ctrl+C"), std::string::npos);
  EXPECT_NE(
      texts[0].find("Sì: copia ID e password negli appunti (esclusi dalla cronologia, cancellati dopo 60 "
                    "secondi). No: chiude il messaggio."),
      std::string::npos);
  std::function<std::string()> copy;
  {
    std::lock_guard lock(toldMu);
    copy = offeredCopy;
  }
  ASSERT_TRUE(copy);
  // The box runs on the UI thread, and so does its copy.
  std::string line;
  view.dispatch([&] { line = copy(); });
  view.drain();
  EXPECT_EQ(line, lostPageCopyLine(true));
  ASSERT_EQ(clipboard.writes().size(), 1u);
  EXPECT_NE(clipboard.writes()[0].find("ID RustDesk: " + id + "\r\nPassword: " + password),
            std::string::npos);
  EXPECT_NE(sys.content(log.path()).find("copiato negli appunti: all (ok=true)"), std::string::npos);
}

TEST_F(PageRecovery, LostDuringTheQuestionStopsTheRunAndTellsWhy) {
  VirtualClock::Actor me(clock);
  ops.signature = {"Ignoto srl", false, Error::msg("firma non attendibile")};
  startAndWaitFor("ask");
  view.losePage();
  waitForTheEnd();
  ASSERT_EQ(view.messages().back().fn, "fail");
  const auto texts = toldTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(view.messages().back().arg["message"].get<std::string>()), std::string::npos);
  EXPECT_NE(texts[0].find(log.path()), std::string::npos);
  EXPECT_FALSE(ops.find("start ")) << "an installer nobody accepted was run";
}

}  // namespace
}  // namespace darvia
