#include "platform/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace darvia {
namespace {

// One wake-up per batch: the first task of an empty queue asks for it, the rest ride along until
// the UI thread has emptied the queue.
TEST(TaskQueue, AsksForOneWakeUpPerBatch) {
  TaskQueue q;
  std::vector<int> ran;
  EXPECT_TRUE(q.push([&] { ran.push_back(1); }));
  EXPECT_FALSE(q.push([&] { ran.push_back(2); }));
  q.runAll();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(q.push([&] { ran.push_back(3); }));
  q.runAll();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(TaskQueue, FailedWakeUpIsAskedForAgainAndNothingIsLost) {
  TaskQueue q;
  std::vector<int> ran;
  EXPECT_TRUE(q.push([&] { ran.push_back(1); }));
  q.wakeFailed();
  EXPECT_TRUE(q.push([&] { ran.push_back(2); }));
  q.runAll();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// Tasks queued by a running task run after everything queued before them, in the same pass; a
// nested runAll (a task that pumps the queue itself) does not jump the order.
TEST(TaskQueue, TasksQueuedWhileRunningKeepTheirPlace) {
  TaskQueue q;
  std::vector<std::string> ran;
  q.push([&] {
    ran.push_back("a");
    EXPECT_FALSE(q.push([&] { ran.push_back("c"); }));
    q.runAll();
    ran.push_back("a-end");
  });
  q.push([&] { ran.push_back("b"); });
  q.runAll();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a-end", "b", "c"}));
  EXPECT_TRUE(q.push([] {}));  // emptied: the next task asks for a wake-up again
}

// Many threads: every task runs once, each thread's tasks in the order it queued them, and a
// wake-up is asked for only while none is pending.
TEST(TaskQueue, ManyThreadsKeepTheirOwnOrder) {
  TaskQueue q;
  constexpr int kThreads = 4, kTasks = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> wakes{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        if (q.push([&, t, i] { seen[t].push_back(i); })) wakes.fetch_add(1);
      }
      done.fetch_add(1);
    });
  }
  int runs = 0;
  while (done.load() < kThreads || wakes.load() > runs) {
    if (wakes.load() > runs) {
      ++runs;
      EXPECT_EQ(wakes.load(), runs) << "a second wake-up was asked for while one was pending";
      q.runAll();
    } else {
      std::this_thread::yield();
    }
  }
  for (auto& th : threads) th.join();
  q.runAll();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

}  // namespace
}  // namespace darvia
