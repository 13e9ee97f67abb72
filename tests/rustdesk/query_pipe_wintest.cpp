// The real look at RustDesk's query pipe, and the replacement of a service file, under Wine.
#include "rustdesk/query_pipe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "rustdesk/service_file_write.h"
#include "tests/rustdesk/rdsim_win.h"

namespace darvia {
namespace {

using namespace rdtest;

std::string ownProgram() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return win::narrow(std::wstring_view(path, n));
}

// A pipe of RustDesk's name served by this test program: the look names this process, its program
// and its user; with no RustDesk service to compare the user with, it is not RustDesk's.
TEST(RealPipeProbe, NamesTheProcessThatServesThePipe) {
  uninstallSim();  // no RustDesk service: no account to compare with, and its pipe gone
  HANDLE pipe =
      CreateNamedPipeW(L"\\\\.\\pipe\\RustDesk\\query", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the pipe is someone else's here";
  const PipeServerFacts facts = realPipeProbe().look();
  CloseHandle(pipe);
  EXPECT_TRUE(facts.present);
  EXPECT_EQ(facts.pid, GetCurrentProcessId());
  EXPECT_EQ(win::wide(facts.image), win::wide(ownProgram()));
  EXPECT_EQ(facts.user, win::processUserSid());
  EXPECT_EQ(facts.serviceUser, "");
  EXPECT_EQ(judgePipe(facts, ownProgram()), PipeState::foreign);
  EXPECT_FALSE(realPipeProbe().look().present) << "the pipe is gone once closed";
}

TEST(ReplaceServiceFile, NewContentWholeAndNothingLeftBeside) {
  const std::string folder = freshFolder("service-file");
  const std::string path = folder + "\\RustDesk.toml";
  ASSERT_TRUE(writeText(path, "enc_id = 'a'\nkey_confirmed = true\n"));
  ASSERT_FALSE(replaceServiceFile(path, "enc_id = 'a'\n"));
  EXPECT_EQ(readText(path), "enc_id = 'a'\n");
  EXPECT_FALSE(fileThere(path + ".darvia-new"));
}

}  // namespace
}  // namespace darvia
