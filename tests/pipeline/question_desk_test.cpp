#include "pipeline/question_desk.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/virtual_clock.h"

namespace darvia {
namespace {

class QuestionDeskTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  QuestionDesk desk{clock};
};

// An answer offered before its question is asked answers nothing: the question waits for its own.
TEST_F(QuestionDeskTest, AnswerBeforeTheQuestionIsRefused) {
  EXPECT_FALSE(desk.answer("q1", true));
  EXPECT_FALSE(desk.answerOpen(true));
  const std::string id = desk.open();
  EXPECT_EQ(id, "q1");
  EXPECT_TRUE(desk.answer(id, false));
  EXPECT_FALSE(desk.wait());
}

// Each question has an identity of its own: an answer to an earlier one, or a second answer,
// is refused.
TEST_F(QuestionDeskTest, AnswerBelongsToItsQuestionAndCountsOnce) {
  const std::string first = desk.open();
  desk.close();
  const std::string second = desk.open();
  EXPECT_NE(first, second);
  EXPECT_FALSE(desk.answer(first, true));
  EXPECT_TRUE(desk.answer(second, false));
  EXPECT_FALSE(desk.answer(second, true));
  EXPECT_FALSE(desk.wait());
  EXPECT_FALSE(desk.answer(second, true));  // closed once answered
}

// Closing (a new run starts) forgets an answer not yet taken.
TEST_F(QuestionDeskTest, CloseForgetsTheAnswerNotYetTaken) {
  const std::string id = desk.open();
  EXPECT_TRUE(desk.answer(id, true));
  desk.close();
  (void)desk.open();
  EXPECT_TRUE(desk.answerOpen(false));
  EXPECT_FALSE(desk.wait());
}

TEST_F(QuestionDeskTest, WaitReturnsTheAnswerGivenFromAnotherTask) {
  const std::string id = desk.open();
  bool got = false;
  {
    VirtualClock::Actor me(clock);
    ASSERT_FALSE(clock.spawn([&] { got = desk.wait(); }));
    EXPECT_TRUE(desk.answer(id, true));
  }
  EXPECT_TRUE(clock.joinTasks());
  EXPECT_TRUE(got);
}

}  // namespace
}  // namespace darvia
