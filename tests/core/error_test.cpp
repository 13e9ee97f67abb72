/*
 * Checks that an Error keeps its message, cause and step name however often it is wrapped, and
 * that a Result holds either a value or an Error.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include "core/format.h"

namespace darvia {
namespace {

TEST(Error, EmptyMeansNoError) {
  // An Error converts to true when something failed, so a default one tests false.
  Error none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.message(), "");
  EXPECT_FALSE(none.cause());
  EXPECT_EQ(stepOf(none), std::nullopt);
}

TEST(Error, StepIsFoundThroughAnyChainOfWraps) {
  const Error step =
      stepErr("verify", "Installazione interrotta: la firma digitale dell'installer non è valida.");
  EXPECT_EQ(step.message(), "Installazione interrotta: la firma digitale dell'installer non è valida.");
  EXPECT_EQ(stepOf(step), "verify");
  // %w puts the wrapped message into the text and also keeps the error as the cause, which
  // stepOf() and hasCause() follow downwards.
  const Error once = errorf("ciclo: %w", step);
  const Error twice = errorf("esterno: %w", once);
  EXPECT_EQ(stepOf(twice), "verify");
  EXPECT_EQ(twice.message(), "esterno: ciclo: " + step.message());
  EXPECT_TRUE(hasCause(twice, step.message()));
  // The innermost step error closest to the top wins.
  const Error outer = Error::wrap("x", stepErr("final", "y"));
  EXPECT_EQ(stepOf(Error::wrap("z", outer)), "final");
  EXPECT_EQ(stepOf(Error::msg("plain")), std::nullopt);
}

TEST(Result, CarriesValueOrError) {
  Result<int> ok = 5;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.value, 5);
  Result<int> bad = Error::msg("no");
  EXPECT_FALSE(bad.ok());
  // A failed Result still has a value, here 0, so callers must check ok() first.
  EXPECT_EQ(bad.value, 0);
}

}  // namespace
}  // namespace darvia
