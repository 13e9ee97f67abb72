/*
 * Feeds a PageRecord the events of a run and checks what it would tell a page that is loaded
 * afresh. The record learns of run starts, answers and sent calls, and replay() condenses them
 * into the ordered calls that rebuild the current view. The Replay cases are a table of event
 * lists and expected replays. The redirect tests cover the other way out, where a callback
 * receives the end reports and the return value tells whether the run has ended or a question is
 * open.
 */
#include "pipeline/page_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace darvia {
namespace {

// detail is present even when empty, so expected and recorded rows carry the same three keys and
// compare equal.
PageUpdate step(const std::string& id, const std::string& state, const std::string& detail = "") {
  return {"step", {{"id", id}, {"state", state}, {"detail", detail}}};
}
// Never fed in as an event: the record puts it first itself once a run has started.
const PageUpdate kResume{"resume", {}};
const PageUpdate kAsk{"ask",
                      {{"title", "La firma digitale non risulta valida."}, {"text", "Continua solo se…"}}};
const PageUpdate kDone{"done",
                       {{"id", "123456789"}, {"password", "Kp5sVx5KyO3mZr3GuDm2"}, {"pc", "PC-UFFICIO"}}};
const PageUpdate kFail{
    "fail", {{"step", "install"}, {"message", "L'installer non è partito."}, {"log", "C:\\x.log"}}};

// What happened, in order: "start" (a run starts), "answer" (the user answers), or a call the page
// was sent.
struct Event {
  // Empty for a sent call, the one kind of event whose call field is used.
  std::string what;
  PageUpdate call;
};
Event sent(const PageUpdate& call) { return {"", call}; }
const Event kStart{"start", {}};
const Event kAnswer{"answer", {}};

struct ReplayCase {
  const char* name;
  std::vector<Event> events;
  // The exact list expected, so order and arguments both count.
  std::vector<PageUpdate> replay;
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class Replay : public ::testing::TestWithParam<ReplayCase> {};

// Each case gets its own record, and its events are applied strictly in order before the single
// replay.
TEST_P(Replay, BringsAFreshPageToWhatTheRunShows) {
  PageRecord record;
  for (const Event& e : GetParam().events) {
    if (e.what == "start") {
      record.runStarted();
    } else if (e.what == "answer") {
      record.answered();
    } else {
      // Any other value of what lands here, so a misspelt "start" would be recorded as a call with
      // an empty name.
      record.sent(e.call.fn, e.call.arg);
    }
  }
  EXPECT_EQ(record.replay(), GetParam().replay);
}

// An open question disappears in three ways here: the user answers, a later step is reported, or
// the run fails. A step without an id is left out, since there is no row to attach it to.
// "noRunYet" expects an empty list, without even the resume call, because no run was started.
INSTANTIATE_TEST_SUITE_P(
    Runs, Replay,
    ::testing::Values(
        ReplayCase{"noRunYet", {sent({"clipCleared", {}})}, {}},
        ReplayCase{"startedNothingReported", {kStart}, {kResume}},
        // Each row as last reported, in the order the rows were first reported; other calls
        // are not part of what the page shows.
        ReplayCase{"rowsKeepTheirLastReport",
                   {kStart, sent(step("prep", "active", "Scarico 10%")),
                    sent(step("prep", "active", "Scarico 90%")), sent(step("verify", "active")),
                    sent(step("prep", "done", "Installer scaricato")), sent({"clipCleared", {}})},
                   {kResume, step("prep", "done", "Installer scaricato"), step("verify", "active")}},
        ReplayCase{"openQuestionIsAskedAgain",
                   {kStart, sent(step("verify", "warn")), sent(kAsk)},
                   {kResume, step("verify", "warn"), kAsk}},
        ReplayCase{"answeredQuestionIsNot", {kStart, sent(kAsk), kAnswer}, {kResume}},
        ReplayCase{"aReportAfterTheQuestionClosesIt",
                   {kStart, sent(kAsk), sent(step("verify", "warn", "Proseguito su conferma"))},
                   {kResume, step("verify", "warn", "Proseguito su conferma")}},
        ReplayCase{"doneEndsIt",
                   {kStart, sent(step("final", "done")), sent(kDone)},
                   {kResume, step("final", "done"), kDone}},
        ReplayCase{"failureReplacesTheQuestion", {kStart, sent(kAsk), sent(kFail)}, {kResume, kFail}},
        ReplayCase{"aNewRunForgetsTheOldOne",
                   {kStart, sent(step("prep", "done")), sent(kFail), kStart, sent(step("prep", "active"))},
                   {kResume, step("prep", "active")}},
        ReplayCase{"aReportWithoutRowIsNoRow", {kStart, sent({"step", {{"state", "done"}}})}, {kResume}}),
    [](const auto& info) { return std::string(info.param.name); });

// The run is over before redirect is called, so the callback must fire during that very call;
// otherwise this end would be lost to it.
TEST(PageRecordRedirect, TheEndAlreadyThereAndEveryLaterEndGoElsewhere) {
  PageRecord record;
  record.runStarted();
  record.sent("done", kDone.arg);
  std::vector<PageUpdate> told;
  const auto redirected = record.redirect([&](const PageUpdate& call) { told.push_back(call); });
  EXPECT_TRUE(redirected.ended);
  EXPECT_FALSE(redirected.question);
  EXPECT_EQ(told, std::vector<PageUpdate>{kDone});

  // A new run does not remove the redirection. The step is not passed on, the fail is, so told
  // grows from one entry to two.
  record.runStarted();
  record.sent("step", step("prep", "done").arg);
  record.sent("fail", kFail.arg);
  EXPECT_EQ(told, (std::vector<PageUpdate>{kDone, kFail}));
}

// With the run still going, the question comes back in the return value and the callback stays
// silent until done is sent.
TEST(PageRecordRedirect, GivesTheOpenQuestionAndWaitsForTheEnd) {
  PageRecord record;
  record.runStarted();
  record.sent("ask", kAsk.arg);
  std::vector<PageUpdate> told;
  const auto redirected = record.redirect([&](const PageUpdate& call) { told.push_back(call); });
  EXPECT_FALSE(redirected.ended);
  EXPECT_EQ(redirected.question, kAsk.arg);
  EXPECT_TRUE(told.empty());
  record.sent("done", kDone.arg);
  EXPECT_EQ(told, std::vector<PageUpdate>{kDone});
}

}  // namespace
}  // namespace darvia
