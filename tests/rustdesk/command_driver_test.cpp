/*
 * Checks how the program drives RustDesk's command line, without starting a real process. A test
 * scripts the fake runner's answer through runner.behaviour, calls runRD, getOption, setOption or
 * waitForID, then compares the result with the recorded calls, the log lines and the elapsed time.
 * The runner and the commands work on the same clock, so limits, pauses and hangs show up as exact
 * durations. The behaviour must be set before the call it is meant to answer.
 */
#include "rustdesk/command_driver.h"

#include <gtest/gtest.h>

#include "core/format.h"
#include "tests/rustdesk/rd_test_env.h"
#include "tests/support/fake_process_runner.h"

namespace darvia {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeProcess;
using testing::FakeProcessRunner;
using Args = std::vector<std::string>;

const std::string kExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";

// The looks around each read of the ID, in order ("before"/"after"); the one numbered failAt (from
// 1) does not pass.
struct Looks final : ReadLooks {
  // The look is recorded before it is judged, so a failing look is also in seen. With failAt 3 the
  // third call returns false; with failAt 0 none fails, since the size is at least 1 here.
  bool pass(bool after) override {
    seen.push_back(after ? "after" : "before");
    return static_cast<int>(seen.size()) != failAt;
  }
  Args seen;
  int failAt = 0;
};

// The order of the members matters: env is built on runner, so runner has to be declared before
// it.
struct Driver : LoggedWorld {
  FakeProcessRunner runner{clock};
  RustDeskCommands env{runner, clock, log, kExe};
  Looks looks;
};

TEST(RunRD, ReturnsOutputTrimmedAndUnmaskedAndLogsItMasked) {
  Driver d;
  const std::string pw = "Xk7mQp2rTz9aBc4dEf5g";
  d.runner.behaviour = [&](const std::string&, const Args&) {
    // The blanks and line ends around the text go, those inside stay. The secret appears once
    // alone and twice in a row, to show that neighbouring occurrences are masked one by one.
    return FakeProcess().prints("\r\n  Done! " + pw + " set; again:" + pw + pw + "\n\t");
  };
  const ProcessOutcome got = d.env.runRD(seconds(60), pw, {"--password", pw});
  EXPECT_EQ(got.output, "Done! " + pw + " set; again:" + pw + pw);
  EXPECT_FALSE(got.err);
  // Each occurrence becomes eight asterisks whatever the secret's length, so the doubled one gives
  // sixteen. Only the log is masked: the caller got the real text above.
  EXPECT_EQ(
      d.lines(),
      Args{"rustdesk --password ******** -> \"Done! ******** set; again:****************\" (err=<nil>)"});
  const auto call = d.runner.calls().at(0);
  EXPECT_EQ(call.exe, kExe);
  EXPECT_EQ(call.args, (Args{"--password", pw}));
  EXPECT_EQ(call.limit, seconds(60));
}

TEST(RunRD, LoggedCommandLineMasksAndCutsArguments) {
  // The two sides of the cutting limit: 40 characters are logged whole, 41 become the first 12 and
  // three dots. If the 45-character secret were cut before masking, it would no longer match and
  // its first 12 characters would stay in the log.
  const std::string forty(40, 'x');
  const std::string fortyOne = "abcdefghijkl" + std::string(29, 'y');
  const std::string longSecret(45, 's');
  struct Case {
    std::string secret;
    Args args;
    std::string logged;
  } cases[] = {
      {"", {"--option", "", "x"}, "--option  x"},                       // an empty secret masks nothing
      {longSecret, {"--password", longSecret}, "--password ********"},  // masked before it is cut
      {"", {"--config", forty}, "--config " + forty},
      {"", {"--config", fortyOne}, "--config abcdefghijkl..."},
      {"pw", {"--option", "pw"}, "--option ********"},
  };
  for (const Case& c : cases) {
    Driver d;
    (void)d.env.runRD(seconds(20), c.secret, c.args);
    EXPECT_EQ(d.lines(), Args{"rustdesk " + c.logged + " -> \"\" (err=<nil>)"}) << c.logged;
  }
}

TEST(RunRD, SecretNeverReachesTheLogInsideOtherArgumentsEither) {
  Driver d;
  const std::string pw = "Xk7mQp2rTz9aBc4dEf5g";
  (void)d.env.runRD(seconds(20), pw, {"--password=" + pw, "x" + pw});
  const std::string line = d.lines().at(0);
  EXPECT_EQ(line.find(pw), std::string::npos) << line;
  // Looks for the first seven characters too, because a secret that was cut short would pass the
  // search for the whole one.
  EXPECT_EQ(line.find("Xk7mQp2"), std::string::npos) << line;
}

TEST(RunRD, LimitPassedGivesTheTimeoutErrorAndKeepsWhatWasPrinted) {
  struct Case {
    Clock::Duration limit;
    // From a minute up the limit is written in minutes and seconds, with zero seconds kept: 60 s
    // is "1m0s".
    std::string shown;
  } cases[] = {{seconds(15), "15s"}, {seconds(20), "20s"}, {seconds(60), "1m0s"}, {seconds(90), "1m30s"}};
  for (const Case& c : cases) {
    Driver d;
    d.runner.behaviour = [](const std::string&, const Args&) {
      return FakeProcess().prints("parziale\n").hangs();
    };
    const ProcessOutcome got = d.env.runRD(c.limit, "", {"--get-id"});
    EXPECT_EQ(got.output, "parziale");
    EXPECT_EQ(got.err.message(), "RustDesk non ha risposto entro " + c.shown);
    EXPECT_EQ(d.elapsed(), c.limit);
    // The log shows the process's own error, not the timeout sentence.
    EXPECT_EQ(d.lines(), Args{format("rustdesk --get-id -> \"parziale\" (err=%v)",
                                     FakeProcessRunner::killedError(c.limit))});
  }
}

TEST(RunRD, ProcessErrorsPassThroughWhenInTime) {
  Driver d;
  const Error status = Error::msg("uscito con codice 3");
  d.runner.behaviour = [&](const std::string&, const Args& a) {
    // One second below the 60 s limit, so the process's own error must come back and not the
    // timeout sentence.
    if (a.at(0) == "--config") return FakeProcess().prints(" errore ").fails(status).lasting(seconds(59));
    return FakeProcess().unstartable(Error::msg("impossibile avviare il programma"));
  };
  ProcessOutcome got = d.env.runRD(seconds(60), "", {"--config", "host"});
  EXPECT_EQ(got.output, "errore");
  EXPECT_EQ(got.err.message(), "uscito con codice 3");
  got = d.env.runRD(seconds(60), "", {"--get-id"});
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.err.message(), "impossibile avviare il programma");
  EXPECT_EQ(d.lines(), (Args{"rustdesk --config host -> \"errore\" (err=uscito con codice 3)",
                             "rustdesk --get-id -> \"\" (err=impossibile avviare il programma)"}));
}

TEST(RunRD, BinaryOutputIsLoggedEscaped) {
  Driver d;
  d.runner.behaviour = [](const std::string&, const Args&) { return FakeProcess().prints("a\xff\x01z"); };
  EXPECT_EQ(d.env.runRD(seconds(20), "", {"--get-id"}).output, "a\xff\x01z");
  EXPECT_EQ(d.lines(), Args{"rustdesk --get-id -> \"a\\xff\\x01z\" (err=<nil>)"});
}

TEST(GetOption, ReturnsWhateverRustDeskPrintedTrimmedAndDropsErrors) {
  Driver d;
  d.runner.behaviour = [](const std::string&, const Args& a) {
    // Checked inside the behaviour, so it runs at the moment the command is issued.
    EXPECT_EQ(a, (Args{"--option", "no-such-option"}));
    return FakeProcess().prints("  opzione sconosciuta\r\n").fails(Error::msg("uscito con codice 1"));
  };
  // The caller can't tell a failure from a value: the message printed by the failing command comes
  // back as if it were the option.
  EXPECT_EQ(d.env.getOption("no-such-option"), "opzione sconosciuta");
  EXPECT_EQ(d.runner.calls().at(0).limit, seconds(20));
}

// A RustDesk whose option takes effect only from the n-th write.
struct StickyOption {
  StickyOption(int n, std::string initial) : sticksAt(n), value(std::move(initial)) {}
  int writes = 0;
  int sticksAt;
  std::string value;
  // Three arguments are a write, two a read. A write before the n-th reports success but leaves
  // the value alone: with n = 3 and "old", the reads give "old", "old" and then the new value.
  FakeProcess operator()(const std::string&, const Args& a) {
    if (a.size() == 3) {
      if (++writes >= sticksAt) value = a[2];
      return {};
    }
    return FakeProcess().prints(value + "\n");
  }
};

TEST(SetOption, SucceedsOnTheThirdAttemptAfterTwoPauses) {
  Driver d;
  StickyOption rd(3, "old");
  d.runner.behaviour = std::ref(rd);
  EXPECT_FALSE(d.env.setOption("key", "K3y="));
  // Two pauses of 3 s; the scripted commands take no time, and no pause follows the successful
  // read.
  EXPECT_EQ(d.elapsed(), seconds(6));
  EXPECT_EQ(d.runner.argLists(), (std::vector<Args>{{"--option", "key", "K3y="},
                                                    {"--option", "key"},
                                                    {"--option", "key", "K3y="},
                                                    {"--option", "key"},
                                                    {"--option", "key", "K3y="},
                                                    {"--option", "key"}}));
  const auto lines = d.lines();
  EXPECT_EQ(lines.back(), "opzione key = K3y= verificata");
  // Attempts that fail must not log the option as verified, so the word appears once in three
  // attempts.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("verificata") != std::string::npos; }),
            1);
}

TEST(SetOption, ValueMustMatchExactly) {
  Driver d;
  d.runner.behaviour = [](const std::string&, const Args& a) {
    return a.size() == 3 ? FakeProcess{} : FakeProcess().prints("https://API.example.it");
  };
  const Error err = d.env.setOption("api-server", "https://api.example.it");
  EXPECT_EQ(err.message(), "l'opzione api-server non risulta applicata");
  // Six attempts, each one write and one read. The value read back differs only in case, which is
  // enough to refuse it.
  EXPECT_EQ(d.runner.calls().size(), 12u);
  EXPECT_EQ(d.elapsed(), seconds(15));  // five pauses of 3 seconds
}

TEST(SetOption, HangingRustDeskIsBoundedBySixAttemptsOfTwoLimits) {
  Driver d;
  d.runner.behaviour = [](const std::string&, const Args&) { return FakeProcess().hangs(); };
  EXPECT_EQ(d.env.setOption("key", "v").message(), "l'opzione key non risulta applicata");
  // A write that times out is still followed by its read, so an attempt costs 40 s: 6 * 40 + 5 * 3
  // = 255 s.
  EXPECT_EQ(d.elapsed(), seconds(6 * (20 + 20) + 5 * 3));
}

TEST(WaitForID, OnlyAWholeOutputOfSixToTwelveDigitsIsAnID) {
  struct Case {
    std::string output, id;
  } cases[] = {
      {"123456", "123456"},
      {" 123456789012 \r\n", "123456789012"},
      {"12345", ""},
      {"1234567890123", ""},
      {"ID: 123456", ""},
      {"123456\nservizio avviato", ""},
      {"123 456", ""},
      {"\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96", ""},  // full-width digits
  };
  for (const Case& c : cases) {
    Driver d;
    d.runner.behaviour = [&](const std::string&, const Args& a) {
      EXPECT_EQ(a, Args{"--get-id"});
      return FakeProcess().prints(c.output);
    };
    // A refused output isn't final: waitForID asks again, at 0, 2 and 4 s here, and returns an
    // empty string once the 5 s are over.
    EXPECT_EQ(d.env.waitForID(seconds(5), d.looks), c.id) << c.output;
  }
}

TEST(WaitForID, AsksEveryTwoSecondsUntilTheIDComes) {
  Driver d;
  int asked = 0;
  d.runner.behaviour = [&](const std::string&, const Args&) {
    return FakeProcess().prints(++asked < 3 ? "" : "987654321").lasting(milliseconds(100));
  };
  EXPECT_EQ(d.env.waitForID(seconds(90), d.looks), "987654321");
  // The 2 s pause starts when a read ends, not when it began: three reads of 100 ms and two pauses
  // make 4.3 s.
  EXPECT_EQ(d.elapsed(), milliseconds(3 * 100 + 2 * 2000));
  EXPECT_EQ(d.runner.calls().at(1).limit, seconds(15));
  EXPECT_EQ(d.looks.seen, (Args{"before", "after", "before", "after", "before", "after"}));
}

// Each read is looked at right before and right after it; a read whose look does not pass is not
// the ID, and nothing is read after it.
TEST(WaitForID, EachReadCountsOnlyBetweenPassingLooks) {
  struct Case {
    int failAt;
    std::size_t reads;
  };
  // Odd numbers fail the look before a read, even ones the look after it. With 3, the first read
  // passes but is empty, and the second never starts. With 6, the third read prints a valid ID and
  // it is still dropped.
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{6, 3}}) {
    Driver d;
    d.looks.failAt = c.failAt;
    int asked = 0;
    d.runner.behaviour = [&](const std::string&, const Args&) {
      return FakeProcess().prints(++asked < 3 ? "" : "987654321");
    };
    EXPECT_EQ(d.env.waitForID(seconds(90), d.looks), "") << c.failAt;
    EXPECT_EQ(d.runner.calls().size(), c.reads) << c.failAt;
    // No look follows the failing one: the wait ends there, although most of the 90 s remain.
    EXPECT_EQ(d.looks.seen.size(), static_cast<std::size_t>(c.failAt)) << c.failAt;
  }
}

TEST(WaitForID, DeadlineIsTestedOnlyBeforeEachAttempt) {
  {
    Driver d;  // quick empty answers: attempts at 0, 2, 4, 6, 8 s
    EXPECT_EQ(d.env.waitForID(seconds(10), d.looks), "");
    EXPECT_EQ(d.runner.calls().size(), 5u);
    // The pause after the attempt at 8 s ends exactly on the deadline, and that is already too
    // late for another attempt.
    EXPECT_EQ(d.elapsed(), seconds(10));
  }
  {
    Driver d;  // hanging answers: attempts at 0 and 17 s, the second ending 12 s past the deadline
    d.runner.behaviour = [](const std::string&, const Args&) { return FakeProcess().hangs(); };
    EXPECT_EQ(d.env.waitForID(seconds(20), d.looks), "");
    EXPECT_EQ(d.runner.calls().size(), 2u);
    // Neither the last read nor the pause after it is shortened to the time left: 2 * (15 + 2) =
    // 34 s for a wait of 20.
    EXPECT_EQ(d.elapsed(), seconds(34));
  }
}

}  // namespace
}  // namespace darvia
