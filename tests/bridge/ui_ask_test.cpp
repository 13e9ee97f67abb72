#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge/ui_ask.h"
#include "core/clock.h"
#include "tests/support/fake_window.h"

namespace darvia {
namespace {

using testing::FakeWindow;

std::thread::id uiThreadOf(FakeWindow& view) {
  std::thread::id ui;
  view.dispatch([&ui] { ui = std::this_thread::get_id(); });
  view.drain();
  return ui;
}

// The box is shown on the window's UI thread, never on the asking task, and its answer, either
// way, reaches the task that asked.
TEST(AskOnUiThread, ShowsTheBoxOnTheUiThreadAndHandsTheAnswerBack) {
  FakeWindow view(&systemClock());
  const std::thread::id ui = uiThreadOf(view);
  for (const bool answer : {true, false}) {
    std::thread::id shownOn;
    bool got = !answer;
    std::thread task([&] {
      got = askOnUiThread(view, systemClock(), [&] {
        shownOn = std::this_thread::get_id();
        return answer;
      });
    });
    task.join();
    EXPECT_EQ(shownOn, ui);
    EXPECT_EQ(got, answer);
  }
}

// The asking task goes on only once the box has been answered.
TEST(AskOnUiThread, TheAskingTaskWaitsForTheAnswer) {
  FakeWindow view(&systemClock());
  std::atomic<bool> answered{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> release{false};
  std::thread task([&] {
    (void)askOnUiThread(view, systemClock(), [&] {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      answered = true;
      return true;
    });
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load());
  release = true;
  task.join();
  EXPECT_TRUE(answered.load());
}

}  // namespace
}  // namespace darvia
