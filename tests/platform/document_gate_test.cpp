#include "platform/document_gate.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

TEST(DocumentGate, LoadsAtOnceWhenNoScriptIsAwaited) {
  DocumentGate gate;
  EXPECT_EQ(gate.load("<p>1</p>"), "<p>1</p>");
  gate.scriptPending();
  EXPECT_EQ(gate.scriptSettled(), std::nullopt);  // nothing was held
  EXPECT_EQ(gate.load("<p>2</p>"), "<p>2</p>");
}

// Start-up binds its functions and loads the page at once: the page waits for the last script.
TEST(DocumentGate, HoldsThePageUntilTheLastScriptIsInPlace) {
  DocumentGate gate;
  gate.scriptPending();
  gate.scriptPending();
  EXPECT_EQ(gate.load("<p>old</p>"), std::nullopt);
  EXPECT_EQ(gate.load("<p>new</p>"), std::nullopt);
  EXPECT_EQ(gate.scriptSettled(), std::nullopt);
  gate.scriptPending();  // bound while held
  EXPECT_EQ(gate.scriptSettled(), std::nullopt);
  EXPECT_EQ(gate.scriptSettled(), "<p>new</p>");
  EXPECT_EQ(gate.scriptSettled(), std::nullopt);  // a stray completion changes nothing
  EXPECT_EQ(gate.load("<p>next</p>"), "<p>next</p>");
}

}  // namespace
}  // namespace darvia
