#include <windows.h>

#include <gtest/gtest.h>

#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "tests/acquire/fixture_win.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

using testing::fixtureFile;

// The pipeline holds the installer from before its signature check until it has started: while
// held, nobody can change, delete or replace it, yet it can still be run.
class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::fixtureDir().empty()) << "the fixture files are missing (ctest makes them)";
    (void)realSystem().removeTree(dir);
    ASSERT_FALSE(realSystem().createDirectories(dir));
    ASSERT_TRUE(CopyFileW(win::wide(fixtureFile("signed.exe")).c_str(), win::wide(exe).c_str(), FALSE));
  }
  void TearDown() override { (void)realSystem().removeTree(dir); }

  std::string dir = joinPath({testing::systemTempDir(), "darvia-acquire-held"});
  std::string exe = joinPath({dir, "rustdesk-1.4.2-x86_64.msi"});
};

TEST_F(HeldFileTest, WritersDeletersAndRenamesAreRefused) {
  auto held = realSystem().holdFile(exe);
  ASSERT_TRUE(held.ok()) << held.err.message();
  const std::wstring w = win::wide(exe);

  win::FileHandle writer(CreateFileW(w.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(w.c_str()));
  EXPECT_FALSE(MoveFileExW(w.c_str(), (w + L".old").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(CopyFileW(win::wide(fixtureFile("unsigned.exe")).c_str(), w.c_str(), FALSE));

  held.value.reset();  // released: the file is an ordinary file again
  EXPECT_TRUE(DeleteFileW(w.c_str()));
}

TEST_F(HeldFileTest, AHeldProgramStillStarts) {
  auto held = realSystem().holdFile(exe);
  ASSERT_TRUE(held.ok()) << held.err.message();
  std::wstring cmd =
      L"\"" + win::wide(exe) + L"\"";  // no arguments: the program answers with its usage status
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(win::wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi))
      << GetLastError();
  win::Handle process(pi.hProcess), thread(pi.hThread);
  ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
  DWORD status = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &status));
  EXPECT_EQ(status, 2u);  // trust_root's usage status: the held program really ran
  EXPECT_FALSE(DeleteFileW(win::wide(exe).c_str()));  // still held after the start
}

TEST_F(HeldFileTest, MissingFileCannotBeHeld) {
  EXPECT_FALSE(realSystem().holdFile(joinPath({dir, "missing.exe"})).ok());
}

}  // namespace
}  // namespace darvia
