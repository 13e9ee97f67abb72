#include "platform/navigation_gate.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

// Each of our own loads lets one navigation through; anything else (a dropped file, a link, a
// script) is cancelled, before our first page, between our pages and after them.
TEST(NavigationGate, OnlyOurOwnLoadsNavigate) {
  NavigationGate gate;
  EXPECT_FALSE(gate.allow());  // nothing of ours asked for yet
  gate.ownNavigationRequested();
  EXPECT_TRUE(gate.allow());
  EXPECT_FALSE(gate.allow());
  EXPECT_FALSE(gate.allow());
  gate.ownNavigationRequested();
  gate.ownNavigationRequested();
  EXPECT_TRUE(gate.allow());
  EXPECT_TRUE(gate.allow());
  EXPECT_FALSE(gate.allow());
}

// A load the engine refused announces nothing: it leaves no way in for the next navigation.
TEST(NavigationGate, ARefusedLoadAllowsNothing) {
  NavigationGate gate;
  gate.ownNavigationRequested();
  gate.ownNavigationDropped();
  EXPECT_FALSE(gate.allow());
  gate.ownNavigationDropped();  // nothing outstanding: no credit either
  gate.ownNavigationRequested();
  EXPECT_TRUE(gate.allow());
  EXPECT_FALSE(gate.allow());
}

}  // namespace
}  // namespace darvia
