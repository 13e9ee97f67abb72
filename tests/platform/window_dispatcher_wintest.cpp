#include "platform/window_dispatcher_win.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace darvia {
namespace {

// A message-only window of this thread that runs the dispatcher's tasks on its wake-up message
// and counts those messages.
class DispatcherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DispatcherWindow::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DarviaDispatcherTest";
    RegisterClassExW(&wc);
    hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    ASSERT_NE(hwnd, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    dispatcher.setTarget(hwnd);
  }
  void TearDown() override { DestroyWindow(hwnd); }

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<DispatcherWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg == win::WindowDispatcher::kWakeMessage) {
      ++self->wakeUps;
      self->dispatcher.runQueued();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  // The UI thread's loop until a task posts the quit.
  static void loop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  HWND hwnd = nullptr;
  win::WindowDispatcher dispatcher;
  int wakeUps = 0;
};

TEST_F(DispatcherWindow, OneWakeUpRunsTheWholeBatchInOrder) {
  std::vector<int> ran;
  for (int i = 0; i < 1000; ++i) dispatcher.dispatch([&ran, i] { ran.push_back(i); });
  dispatcher.dispatch([] { PostQuitMessage(0); });
  loop();
  EXPECT_EQ(wakeUps, 1);
  ASSERT_EQ(ran.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ran[i], i);
}

// Tasks from other threads run on the UI thread, each thread's in the order it queued them.
TEST_F(DispatcherWindow, OtherThreadsReachTheUiThreadInOrder) {
  const DWORD uiThread = GetCurrentThreadId();
  constexpr int kThreads = 3, kTasks = 500;
  std::vector<std::vector<int>> seen(kThreads);
  int left = kThreads * kTasks;
  bool offThread = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        dispatcher.dispatch([&, t, i] {
          offThread |= GetCurrentThreadId() != uiThread;
          seen[t].push_back(i);
          if (--left == 0) PostQuitMessage(0);
        });
      }
    });
  }
  loop();
  for (auto& th : threads) th.join();
  EXPECT_FALSE(offThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

// A wake-up that cannot be posted loses nothing: the next dispatch posts one and both tasks run,
// in order.
TEST_F(DispatcherWindow, FailedWakeUpIsRetriedByTheNextDispatch) {
  std::vector<int> ran;
  dispatcher.setTarget(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7ffff0)));  // no such window
  dispatcher.dispatch([&] { ran.push_back(1); });
  dispatcher.setTarget(hwnd);
  dispatcher.dispatch([&] {
    ran.push_back(2);
    PostQuitMessage(0);
  });
  loop();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(wakeUps, 1);
}

}  // namespace
}  // namespace darvia
