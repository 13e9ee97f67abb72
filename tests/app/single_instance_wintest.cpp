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

// The built program started while a first copy runs: this test stands in for the first copy,
// holding the session's named object. The second copy writes nothing and ends with status 0.
// (Bringing the first copy's window to the front needs a display, which the Wine runs have not.)
TEST(SingleInstance, ASecondCopyLeavesEverythingToTheFirst) {
  const std::string programData = joinPath({realSystem().tempDir().value, "darvia-second-copy"});
  (void)realSystem().removeTree(programData);
  ASSERT_FALSE(realSystem().createDirectories(programData));

  win::Handle first(CreateMutexW(nullptr, FALSE, L"Local\\DarviaAssistenza-Istanza"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramData", win::wide(programData).c_str()));
  auto program = PeerProcess::start(L"DarviaAssistenza.exe", {}, false);
  SetEnvironmentVariableW(L"ProgramData", nullptr);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->finish(60000), 0);  // the window's messages are handled meanwhile
  EXPECT_FALSE(realSystem().fileExists(joinPath({programData, "Darvia", "installazione-assistenza.log"})))
      << "the second copy wrote the log";
  (void)realSystem().removeTree(programData);
}

}  // namespace
}  // namespace darvia
