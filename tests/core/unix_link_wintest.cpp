// The tests' own way of making and removing links under Wine (tests/support/unix_link_win.h) must
// leave the test program's handles alone: the folder and certificate tests that follow it use
// registry keys and stores kernelbase and crypt32 keep open.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/win_handle.h"
#include "tests/support/unix_link_win.h"
#include "tests/support/windows_only_win.h"

namespace darvia {
namespace {

// Fills the stack below the caller with `h`, so that whatever a later call leaves unset reads as
// that live handle (as a stack left by earlier calls does, by chance).
void fillStackWith(HANDLE h) {
  volatile HANDLE slots[16384];
  for (auto& slot : slots) slot = h;
}
void (*volatile fillStack)(HANDLE) = &fillStackWith;  // called through a pointer: never inlined

// Starting a Unix program gives back no real process or thread handle: closing what comes back
// closed a handle of ours that happened to lie on the stack.
TEST(UnixProgramUnderWine, StartingOneClosesNoHandleOfTheCaller) {
  if (!testing::underWine()) GTEST_SKIP() << "Wine only: Unix programs";
  for (int round = 0; round < 3; ++round) {
    win::Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    fillStack(event.get());
    EXPECT_TRUE(testing::runUnix(L"/bin/true", "", [] { return true; }));
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(event.get(), &flags)) << "the caller's handle was closed";
  }
}

}  // namespace
}  // namespace darvia
