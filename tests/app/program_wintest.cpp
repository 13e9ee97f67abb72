#include <windows.h>

#include <gtest/gtest.h>

#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "tests/support/peer_process_win.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

using testing::PeerProcess;

// The built program on a machine without the WebView2 runtime (Wine has none, and without a
// display its message box returns at once): it logs why it cannot show its window and ends with
// status 0, without the shutdown line of a normal run.
// The ProgramData, TMP and TEMP variables are the user's to set (UAC builds an elevated program's
// environment from the user's own settings): the log and the browser's data folder go to the
// system's known folder whatever they say, and the log names the account the folder is open to.
TEST(Program, WithoutWebView2LogsTheReasonAndEndsCleanly) {
  const std::string planted = joinPath({testing::systemTempDir(), "darvia-program-test"});
  (void)realSystem().removeTree(planted);
  ASSERT_FALSE(realSystem().createDirectories(planted));
  auto programData = realSystem().systemFolder(SystemFolder::ProgramData);
  ASSERT_TRUE(programData.ok());
  const std::string logPath = joinPath({programData.value, "Darvia", "installazione-assistenza.log"});
  (void)DeleteFileW(win::wide(logPath).c_str());
  ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramData", win::wide(planted).c_str()));
  wchar_t tmp[MAX_PATH] = L"";
  wchar_t temp[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
  GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", win::wide(planted).c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"TEMP", win::wide(planted).c_str()));

  auto program = PeerProcess::start(L"DarviaAssistenza.exe", {}, false);
  SetEnvironmentVariableW(L"ProgramData", win::wide(programData.value).c_str());
  SetEnvironmentVariableW(L"TMP", tmp);
  SetEnvironmentVariableW(L"TEMP", temp);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->finish(60000), 0);

  EXPECT_FALSE(realSystem().fileExists(joinPath({planted, "Darvia", "installazione-assistenza.log"})))
      << "the log followed the variable";
  EXPECT_EQ(GetFileAttributesW(win::wide(joinPath({planted, "DarviaAssistenza-WebView"})).c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "the data folder followed TMP or TEMP";
  auto log = realSystem().readFile(logPath);
  ASSERT_TRUE(log.ok()) << log.err.message();
  const std::string& text = log.value;
  // "<yyyy-mm-dd hh:mm:ss>  <message>\r\n", three lines.
  const std::size_t firstEnd = text.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos) << text;
  EXPECT_EQ(text.substr(19, 2), "  ");
  EXPECT_EQ(text.substr(21, firstEnd - 21),
            "======== Darvia Assistenza 1.4 - avvio su " + realSystem().computerName() + " ========");
  const std::string rest = text.substr(firstEnd + 2 + 19);
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  const std::string folderLine = "  cartella dati del browser " + programData.value +
                                 "\\Darvia\\DarviaAssistenza-WebView-" + std::to_string(session) +
                                 ", aperta a ";
  EXPECT_EQ(rest.substr(0, folderLine.size()), folderLine) << rest;
  EXPECT_NE(rest.find("(" + win::processUserSid() + ", utente della sessione)\r\n"), std::string::npos)
      << rest;
  EXPECT_EQ(rest.substr(rest.find("\r\n") + 2 + 19), "  WebView2 non disponibile\r\n") << rest;
  EXPECT_EQ(text.find("chiusura"), std::string::npos);
  (void)realSystem().removeTree(planted);
}

}  // namespace
}  // namespace darvia
