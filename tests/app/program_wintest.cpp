#include <windows.h>

#include <gtest/gtest.h>

#include "core/system.h"
#include "core/text.h"
#include "tests/support/peer_process_win.h"

namespace darvia {
namespace {

using testing::PeerProcess;

// The built program on a machine without the WebView2 runtime (Wine has none, and without a
// display its message box returns at once): it logs why it cannot show its window and ends with
// status 0, without the shutdown line of a normal run.
TEST(Program, WithoutWebView2LogsTheReasonAndEndsCleanly) {
  const std::string programData = joinPath({realSystem().tempDir().value, "darvia-program-test"});
  (void)realSystem().removeTree(programData);
  ASSERT_FALSE(realSystem().createDirectories(programData));
  ASSERT_TRUE(
      SetEnvironmentVariableW(L"ProgramData", std::wstring(programData.begin(), programData.end()).c_str()));

  auto program = PeerProcess::start(L"DarviaAssistenza.exe", {}, false);
  SetEnvironmentVariableW(L"ProgramData", nullptr);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->finish(60000), 0);

  auto log = realSystem().readFile(joinPath({programData, "Darvia", "installazione-assistenza.log"}));
  ASSERT_TRUE(log.ok()) << log.err.message();
  const std::string& text = log.value;
  // "<yyyy-mm-dd hh:mm:ss>  <message>\r\n", two lines.
  const std::size_t firstEnd = text.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos) << text;
  EXPECT_EQ(text.substr(19, 2), "  ");
  EXPECT_EQ(text.substr(21, firstEnd - 21),
            "======== Darvia Assistenza 1.4 - avvio su " + realSystem().computerName() + " ========");
  EXPECT_EQ(text.substr(firstEnd + 2 + 19), "  WebView2 non disponibile\r\n");
  EXPECT_EQ(text.find("chiusura"), std::string::npos);
  (void)realSystem().removeTree(programData);
}

}  // namespace
}  // namespace darvia
