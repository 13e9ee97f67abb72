#include <windows.h>

#include <gtest/gtest.h>

#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "tests/support/peer_process_win.h"

namespace darvia {
namespace {

using testing::PeerProcess;

// The built program started while something else holds the session's ordinary name for the one
// copy: on a system without private namespaces (Wine) that name is the claim, and any program of
// the session could have made it first. With no window of another copy of ours to bring to the
// front, the program tells the user (a message box, which returns at once without a display; the
// box itself is startup_test's) and ends with status 0, as the other orderly refusals do, writing
// nothing. (Bringing a real first copy's window to the front needs a
// display, which the Wine runs have not.) Where private namespaces exist the claim lives in one
// that only administrators can make, and the ordinary name is not looked at.
TEST(SingleInstance, AClaimHeldWithoutOurWindowIsNotASilentExit) {
  if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreatePrivateNamespaceW") != nullptr) {
    GTEST_SKIP() << "private namespaces: the ordinary name is not the claim here";
  }
  auto programData = realSystem().systemFolder(SystemFolder::ProgramData);
  ASSERT_TRUE(programData.ok());
  const std::string log = joinPath({programData.value, "Darvia", "installazione-assistenza.log"});
  (void)DeleteFileW(win::wide(log).c_str());

  win::Handle first(CreateMutexW(nullptr, FALSE, L"Local\\DarviaAssistenza-Istanza"));
  ASSERT_TRUE(first);
  auto program = PeerProcess::start(L"DarviaAssistenza.exe", {}, false);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->finish(60000), 0);  // the window's messages are handled meanwhile
  EXPECT_FALSE(realSystem().fileExists(log)) << "the second copy wrote the log";
}

}  // namespace
}  // namespace darvia
