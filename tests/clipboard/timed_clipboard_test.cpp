/*
 * Runs TimedClipboard against an in-memory clipboard and a virtual clock, so its waits of up to a
 * minute and its retries take no real time. Each test copies through setClipboard(), then lets
 * time pass with window.runQueuedWithin(), which runs the queued clearing work on the test thread
 * and returns how many pieces ran. Results are read from the fake's fields, from the clock and
 * from window.evals, the scripts sent to the page. A piece that ran need not have cleared
 * anything: outdated or refused clearings count too, so the tests check the content as well.
 */
#include "clipboard/timed_clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "core/virtual_clock.h"
#include "tests/clipboard/fake_clipboard_api.h"
#include "tests/support/no_new_tasks_clock.h"
#include "tests/support/recording_window.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;
using testing::FakeClipboardApi;
using testing::RecordingWindow;

const std::set<std::string> kMarkers = {"ExcludeClipboardContentFromMonitorProcessing",
                                        "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"};
// Four zero bytes, the data expected in each marker. The failure cases below also rely on this
// size to tell a marker's block from the text's.
const FakeClipboardApi::Bytes kZero(4, std::byte{0});

// The test thread is the UI thread: it copies, and it runs what the clearing tasks queue.
class TimedClipboardTest : public ::testing::Test {
 protected:
  TimedClipboardTest() {
    auto fake = std::make_unique<FakeClipboardApi>();
    // The pointer is taken before the move, which leaves `fake` empty. The clipboard owns the
    // object from then on, so `api` must not be used after the clipboard is reset.
    api = fake.get();
    clipboard = std::make_unique<TimedClipboard>(std::move(fake), window, clock);
  }
  ~TimedClipboardTest() override {
    // The fake goes with the clipboard's last clearing task once the clipboard itself is gone.
    if (clipboard) {
      EXPECT_TRUE(api->live.empty()) << "a block was neither placed nor freed";
    }
  }

  // A marker counts only if its name was registered and data stands under that format, so one that
  // was registered but then refused is missing from the set.
  std::set<std::string> markersPresent() const {
    std::set<std::string> present;
    for (const auto& name : kMarkers) {
      if (api->has(name)) {
        EXPECT_EQ(api->data(name), kZero) << name;
        present.insert(name);
      }
    }
    return present;
  }

  // Members are destroyed in reverse order, so the clock must stay first: the window, the
  // clipboard and the actor all refer to it.
  VirtualClock clock;
  RecordingWindow window{&clock};
  FakeClipboardApi* api = nullptr;
  std::unique_ptr<TimedClipboard> clipboard;
  VirtualClock::Actor actor{clock};  // destroyed first: pending clearing tasks then run out
};

TEST_F(TimedClipboardTest, CopyPlacesTheTextThenTheThreeMarkersAndCloses) {
  ASSERT_TRUE(clipboard->setClipboard("ID 123456789 · è"));
  // The terminating NUL is part of the block, and the non-ASCII characters show that the UTF-8
  // input is converted rather than widened byte by byte.
  EXPECT_EQ(api->unicodeText(), std::u16string(u"ID 123456789 · è") + u'\0');
  EXPECT_EQ(markersPresent(), kMarkers);
  // The order matters here, not just the presence: the text (13) goes first, and the markers
  // follow it.
  EXPECT_EQ(api->placed, (std::vector<std::uint32_t>{
                             13, api->registered.at("ExcludeClipboardContentFromMonitorProcessing"),
                             api->registered.at("CanIncludeInClipboardHistory"),
                             api->registered.at("CanUploadToCloudClipboard")}));
  EXPECT_EQ(api->emptied, 1);
  EXPECT_FALSE(api->openHere);
  EXPECT_TRUE(window.evals.empty());
}

// No task can be started to clear the copy later: the copy fails as an answer to the page (never
// an unwind through the clipboard's code), and the text does not stay on the clipboard.
TEST_F(TimedClipboardTest, WithoutAClearingTaskTheTextGoesAgainAndTheCopyFails) {
  testing::NoNewTasksClock noTasks(clock);
  // The clock is given at construction, so this test needs a clipboard of its own beside the
  // fixture's.
  auto fake = std::make_unique<FakeClipboardApi>();
  FakeClipboardApi* refusedApi = fake.get();
  TimedClipboard refused(std::move(fake), window, noTasks);
  EXPECT_FALSE(refused.setClipboard("123456789"));
  // The whole map is empty, so the markers are gone along with the text.
  EXPECT_TRUE(refusedApi->formats.empty());
  EXPECT_FALSE(refusedApi->openHere);
  EXPECT_TRUE(refusedApi->live.empty());
  // The clipboard is still usable: the lock of the write was let go.
  EXPECT_FALSE(refused.setClipboard("987654321"));
}

TEST_F(TimedClipboardTest, ClearedSixtySecondsAfterTheCopyAndThePageIsTold) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  EXPECT_EQ(window.runQueuedWithin(59s), 0);
  EXPECT_EQ(api->formats.count(13), 1u);
  // This window would reach 61 s, but the call returns once the clearing has run, which is why the
  // clock then stands at exactly 60 s.
  EXPECT_EQ(window.runQueuedWithin(2s), 1);
  EXPECT_EQ(clock.elapsed(), 60s);
  EXPECT_TRUE(api->formats.empty());
  EXPECT_FALSE(api->openHere);
  EXPECT_EQ(window.evals, std::vector<std::string>{"D.clipCleared()"});
  EXPECT_EQ(window.runQueuedWithin(10min), 0);  // one clearing per copy
}

TEST_F(TimedClipboardTest, TwoCopiesThirtySecondsApartAreClearedOnceAfterTheSecond) {
  ASSERT_TRUE(clipboard->setClipboard("first"));
  clock.sleepFor(30s);
  ASSERT_TRUE(clipboard->setClipboard("second"));

  // The window runs from 30 s to 61 s, so it takes in the first copy's check but not the second's,
  // due at 90 s.
  EXPECT_EQ(window.runQueuedWithin(31s), 1);  // the first copy's check, at 60 s: outdated
  EXPECT_EQ(clock.elapsed(), 60s);
  EXPECT_EQ(api->unicodeText(), std::u16string(u"second") + u'\0');
  EXPECT_TRUE(window.evals.empty());

  EXPECT_EQ(window.runQueuedWithin(31s), 1);
  EXPECT_EQ(clock.elapsed(), 90s);
  EXPECT_TRUE(api->formats.empty());
  EXPECT_EQ(window.evals, std::vector<std::string>{"D.clipCleared()"});
}

// The fake's number goes from 100 to 101 on emptying, to 105 with the text and three markers, and
// to 107 on closing. A number noted before the close (105) would no longer match at 60 s, and the
// text would be taken for another program's and stay.
TEST_F(TimedClipboardTest, ClosingThatMovesTheNumberStillClears) {
  api->closeMoves = 2;  // as under Wine, which adds the synthesized text formats on closing
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  EXPECT_EQ(window.runQueuedWithin(61s), 1);
  EXPECT_TRUE(api->formats.empty());
  EXPECT_EQ(window.evals, std::vector<std::string>{"D.clipCleared()"});
}

// The other copy comes before setClipboard() can read the number after its close, so that reading
// may already include it. Only ownedHere(), false by then, still tells the two copies apart.
TEST_F(TimedClipboardTest, AnotherProgramsCopyRightAfterTheCloseIsLeftAlone) {
  api->closeMoves = 2;
  bool copied = false;
  api->afterClose = [&] {
    // Acts on the first close only. Otherwise a wrongful clearing would trigger the copy again on
    // its own close, and the size check below would still pass.
    if (!copied) api->otherProgramCopies("altro");
    copied = true;
  };
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  EXPECT_EQ(window.runQueuedWithin(61s), 1);
  // The fake stores another program's text as that many zero bytes, so its length identifies it: 5
  // for "altro", against 20 for the nine digits and NUL in UTF-16.
  EXPECT_EQ(api->formats.at(13).size(), 5u);
  EXPECT_TRUE(window.evals.empty());
}

TEST_F(TimedClipboardTest, AnotherProgramsCopyIsLeftAlone) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  clock.sleepFor(20s);
  api->otherProgramCopies("altro");
  const int attempts = api->openAttempts;
  EXPECT_EQ(window.runQueuedWithin(41s), 1);
  EXPECT_EQ(api->formats.count(13), 1u);
  EXPECT_EQ(api->formats.at(13).size(), 5u);
  EXPECT_EQ(api->openAttempts, attempts);  // not even opened
  EXPECT_TRUE(window.evals.empty());
}

TEST_F(TimedClipboardTest, ClipboardHeldAtClearingTimeStaysAsItIs) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  // Set after the copy, so that only the clearing finds the clipboard held.
  api->heldFor = -1;
  EXPECT_EQ(window.runQueuedWithin(61s), 1);
  EXPECT_EQ(clock.elapsed(), 60s + 500ms);  // ten attempts, 50 ms apart
  EXPECT_EQ(api->openAttempts, 1 + 10);
  EXPECT_EQ(api->unicodeText(), std::u16string(u"123456789") + u'\0');
  EXPECT_TRUE(window.evals.empty());
  // Let go again, so that a second try, if there were one, would succeed and be noticed.
  api->heldFor = 0;
  EXPECT_EQ(window.runQueuedWithin(10min), 0);  // no second try
}

TEST_F(TimedClipboardTest, ClipboardHeldThroughTheWriteIsUntouchedAndNeverCleared) {
  api->otherProgramCopies("altro");
  const auto before = api->formats;
  api->heldFor = -1;
  EXPECT_FALSE(clipboard->setClipboard("123456789"));
  EXPECT_EQ(api->openAttempts, 10);
  // Ten failed attempts at 50 ms each: the pause follows the last one too.
  EXPECT_EQ(clock.elapsed(), 500ms);
  EXPECT_EQ(api->formats, before);
  api->heldFor = 0;
  EXPECT_EQ(window.runQueuedWithin(10min), 0);
}

TEST_F(TimedClipboardTest, ClipboardFreedAfterAFewAttemptsIsWritten) {
  api->heldFor = 3;
  EXPECT_TRUE(clipboard->setClipboard("123456789"));
  // Three failed attempts cost 3 × 50 ms, and the fourth succeeds at once.
  EXPECT_EQ(clock.elapsed(), 150ms);
  EXPECT_EQ(api->openAttempts, 4);
  EXPECT_EQ(markersPresent(), kMarkers);
}

TEST_F(TimedClipboardTest, TextThatIsNotUtf8LeavesTheClipboardAlone) {
  api->otherProgramCopies("altro");
  EXPECT_FALSE(clipboard->setClipboard("\xff\xfe"));
  // The text is converted before the clipboard is opened, so bad input cannot cost the user what
  // was there.
  EXPECT_EQ(api->openAttempts, 0);
  EXPECT_EQ(api->formats.count(13), 1u);
}

TEST_F(TimedClipboardTest, ClearingTaskOfAClipboardThatIsGoneDoesNothing) {
  ASSERT_TRUE(clipboard->setClipboard("123456789"));
  // The fake may go with the clipboard, so from here on the test looks only at the window.
  clipboard.reset();
  EXPECT_EQ(window.runQueuedWithin(2min), 0);
  EXPECT_TRUE(window.evals.empty());
}

struct FailureCase {
  const char* name;
  // Sets the fake's knobs before the copy. Each case gets a fresh fixture, so nothing has to be
  // undone.
  std::function<void(FakeClipboardApi&)> arrange;
  bool result;
  std::set<std::string> markers;  // present afterwards
};
// Makes GoogleTest print the case's name instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TimedClipboardFailures : public TimedClipboardTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TimedClipboardFailures, TextFailuresReturnFalseAndLeaveItEmptyMarkerFailuresDoNot) {
  const FailureCase& c = GetParam();
  // Something must be there beforehand, or an empty clipboard after a failure would not show that
  // the write had emptied it.
  api->otherProgramCopies("altro");
  c.arrange(*api);
  EXPECT_EQ(clipboard->setClipboard("123456789"), c.result);
  EXPECT_FALSE(api->openHere);
  EXPECT_EQ(api->formats.count(13), c.result ? 1u : 0u);  // emptied either way
  EXPECT_EQ(markersPresent(), c.markers);
  // Only a successful write is cleared later.
  EXPECT_EQ(window.runQueuedWithin(61s), c.result ? 1 : 0);
}

std::set<std::string> markersBut(const std::string& missing) {
  std::set<std::string> s = kMarkers;
  s.erase(missing);
  return s;
}

// The text's block has 20 bytes and a marker's has 4, so the size picks which allocation fails.
// Failing only blocks above 4 bytes leaves memory for the markers: their absence shows that a
// failed text ends the write before them. A failed marker costs only itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimedClipboardFailures,
    ::testing::Values(
        FailureCase{"NoMemoryForTheText",
                    [](FakeClipboardApi& a) { a.failAlloc = [](auto& b) { return b.size() > 4; }; },
                    false,
                    {}},
        FailureCase{"TextRefused", [](FakeClipboardApi& a) { a.refuse.insert(13); }, false, {}},
        FailureCase{"NoMemoryForTheMarkers",
                    [](FakeClipboardApi& a) { a.failAlloc = [](auto& b) { return b.size() == 4; }; },
                    true,
                    {}},
        FailureCase{"HistoryMarkerRefused",
                    [](FakeClipboardApi& a) { a.refuseNamed.insert("CanIncludeInClipboardHistory"); }, true,
                    markersBut("CanIncludeInClipboardHistory")},
        FailureCase{"MonitorMarkerNotRegistered",
                    [](FakeClipboardApi& a) {
                      // Registration then gives 0 for this name alone, and the other two markers
                      // must still be placed.
                      a.failRegister.insert("ExcludeClipboardContentFromMonitorProcessing");
                    },
                    true, markersBut("ExcludeClipboardContentFromMonitorProcessing")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia
