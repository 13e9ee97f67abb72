// A page that comes back after its browser failed gets the run's state again; a page that is lost
// for good leaves the user with the run's end in a message, never with a password set in RustDesk
// and shown nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bridge/page_lost.h"
#include "tests/support/installation_rig.h"

namespace darvia {
namespace {

using nlohmann::json;
using testing::InstallationRig;
using testing::PageMessage;

class PageRecovery : public ::testing::Test, protected InstallationRig {
 protected:
  PageRecovery() { ops.signature = {"Purslane Ltd", true, {}}; }

  // Presses start and waits, on the virtual clock, until the page has been sent `fn` `count` times.
  void startAndWaitFor(const std::string& fn, int count = 1) {
    VirtualClock::Actor me(clock);
    ASSERT_EQ(view.call("dStart").value, true);
    clock.wait([&] { return view.count(fn) >= count || state.running.load() == 0; });
    view.drain();
    ASSERT_GE(view.count(fn), count) << "the run ended first";
  }
  void waitForTheEnd() {
    VirtualClock::Actor me(clock);
    clock.wait([&] { return state.running.load() == 0; });
    view.drain();
  }
  // The page loads anew: it calls dInfo, and what reaches it afterwards is returned.
  std::vector<PageMessage> reload() {
    const std::size_t before = view.messages().size();
    EXPECT_TRUE(view.call("dInfo").value.is_object());
    view.drain();
    const auto all = view.messages();
    return {all.begin() + static_cast<long>(before), all.end()};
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

TEST_F(PageRecovery, AFreshPageGetsNothingBeforeARun) { EXPECT_TRUE(reload().empty()); }

TEST_F(PageRecovery, APageLoadedAnewDuringTheQuestionIsAskedAgainAndTheRunGoesOnWithTheAnswer) {
  ops.signature = {"Ignoto srl", false, Error::msg("firma non attendibile")};
  startAndWaitFor("ask");
  const auto before = view.messages();
  const auto replayed = reload();
  EXPECT_EQ(replayed, shownBy(before));
  ASSERT_FALSE(replayed.empty());
  EXPECT_EQ(replayed.back().fn, "ask");
  EXPECT_EQ(replayed.back(), before.back());

  // Answered on the new page: the run goes on and ends, and yet another page gets the done screen.
  view.call("dConfirm", json::array({true}));
  waitForTheEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  const auto beforeEnd = view.messages();
  const auto atTheEnd = reload();
  ASSERT_FALSE(atTheEnd.empty());
  EXPECT_EQ(atTheEnd, shownBy(beforeEnd));
  EXPECT_EQ(atTheEnd.back(), beforeEnd.back());
  EXPECT_EQ(atTheEnd.back().arg["password"], result().second);
}

TEST_F(PageRecovery, APageLoadedAnewInTheMiddleOfTheRunShowsTheRowsSoFarAndTheRestFollows) {
  startAndWaitFor("step", 3);
  const auto before = view.messages();
  const auto replayed = reload();
  EXPECT_EQ(replayed, shownBy(before));
  EXPECT_GE(replayed.size(), 3u);
  waitForTheEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  EXPECT_TRUE(toldTexts().empty());
}

TEST_F(PageRecovery, LostBeforeARunTellsTheUserToStartAgain) {
  view.losePage();
  EXPECT_EQ(toldTexts(), std::vector<std::string>{lostPageIdleText()});
}

TEST_F(PageRecovery, LostDuringARunTellsTheIdAndPasswordWhenItEnds) {
  startAndWaitFor("step", 2);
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
  startAndWaitFor("done");
  view.losePage();
  const auto [id, password] = result();
  const auto texts = toldTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], lostPageEndText({"done", view.messages().back().arg.get<PageArg>()}));
  EXPECT_NE(texts[0].find(password), std::string::npos);
  EXPECT_NE(texts[0].find(id), std::string::npos);
}

TEST_F(PageRecovery, LostDuringTheQuestionStopsTheRunAndTellsWhy) {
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
