#include "core/patterns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace darvia {
namespace {

// Set by a process about to end. The check below then runs after the program's static objects have
// been destroyed, which is where a task still running when the program ends may be.
bool checkAtTheVeryEnd = false;

bool patternsAnswerRight() {
  return std::regex_match("123456789", idPattern) && !std::regex_match("12345", idPattern) &&
         std::regex_match("rustdesk-1.4.1-x86_64.exe", installerPattern) &&
         !std::regex_match("rustdesk-1.4.1-x86_64.exe.part", installerPattern);
}

__attribute__((destructor)) void atTheVeryEnd() {
  if (checkAtTheVeryEnd && !patternsAnswerRight()) _exit(3);
}

TEST(Patterns, StayUsableUntilTheProgramHasEnded) {
  EXPECT_TRUE(patternsAnswerRight());
  EXPECT_EXIT(
      {
        checkAtTheVeryEnd = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace darvia
