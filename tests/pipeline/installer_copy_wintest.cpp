// An installer beside the program lies where anyone may have written: next to it a DLL that the
// installer would load elevated, or the file itself swapped after its check. The run copies it
// into a new folder that only administrators can write, and checks and starts the copy through
// the one handle it holds.
#include <gtest/gtest.h>

#include "core/secure_folder_win.h"
#include "pipeline/real_install_ops.h"
#include "tests/rustdesk/rdsim_win.h"
#include "tests/support/short_pause_clock.h"
#include "tests/support/stick_system_win.h"

namespace darvia::testing {
namespace {

using rdtest::freshFolder;
using rdtest::kPackageName;
using rdtest::testBinDir;

class InstallerCopy : public ::testing::Test {
 protected:
  InstallerCopy() {
    const std::wstring installer = win::wide(stick + "\\" + kPackageName);
    EXPECT_TRUE(CopyFileW(win::wide(testBinDir() + "\\pipeline-signed\\" + kPackageName).c_str(),
                          installer.c_str(), FALSE));
    EXPECT_TRUE(rdtest::writeText(stick + "\\version.dll", "planted"));
    log.open();
  }
  ~InstallerCopy() override {
    log.close();
    if (!copied.empty()) (void)win::removeTreeNoFollow(win::wide(std::string(dirName(copied))));
  }

  std::string stick = freshFolder("stick");
  StickSystem sys{stick, freshFolder("programdata")};
  Log log{sys};
  ShortPauseClock clock;
  RealInstallOps ops{InstallDeps{sys, realProcessRunner(), realServiceManager(), realHttpClient(),
                                 realRandom(), realTrust(), clock, log, "C:\\nowhere\\rustdesk.exe"}};
  std::string copied;
};

TEST_F(InstallerCopy, TheCopyAloneInAProtectedFolderIsCheckedAndRun) {
  copied = ops.localInstaller().value;
  const std::string parent = realDownloadFiles().installerParent().value;
  ASSERT_EQ(std::string(dirName(dirName(copied))), parent) << copied;
  EXPECT_EQ(std::string(baseName(copied)), kPackageName);
  EXPECT_EQ(std::string(baseName(dirName(copied))).rfind("darvia-rustdesk-", 0), 0u);
  auto beside = sys.listDir(std::string(dirName(copied)));
  ASSERT_TRUE(beside.ok());
  ASSERT_EQ(beside.value.size(), 1u) << "only the installer lies in its folder";
  EXPECT_EQ(beside.value[0].name, kPackageName);

  const std::string logText = realSystem().readFile(log.path()).value;
  EXPECT_NE(logText.find("installer locale " + stick + "\\" + kPackageName + " copiato in " + copied),
            std::string::npos)
      << logText;

  auto held = ops.holdFile(copied);
  ASSERT_TRUE(held.ok()) << held.err.message();
  // What lies on the stick no longer matters: the copy is what is checked and run.
  ASSERT_TRUE(rdtest::writeText(stick + "\\" + kPackageName, "not an installer"));
  const SignatureCheck sig = ops.verifySignature(copied);
  EXPECT_FALSE(sig.err) << sig.err.message();
  EXPECT_FALSE(sig.signer.empty());
  EXPECT_FALSE(rdtest::writeText(copied, "swapped")) << "the held copy could be rewritten";
  held.value.reset();
}

TEST_F(InstallerCopy, NoInstallerBesideTheProgramCopiesNothing) {
  ASSERT_TRUE(DeleteFileW(win::wide(stick + "\\" + kPackageName).c_str()));
  auto none = ops.localInstaller();
  EXPECT_FALSE(none.err);
  EXPECT_EQ(none.value, "");
}

// An installer beside the program that cannot be copied (here another program holds it open for
// itself) is the step's failure naming the file, not a reason to download another one.
TEST_F(InstallerCopy, AnInstallerThatCannotBeCopiedIsAnErrorNamingIt) {
  const std::string source = stick + "\\" + kPackageName;
  win::FileHandle locked(CreateFileW(win::wide(source).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(locked);
  auto got = ops.localInstaller();
  ASSERT_TRUE(got.err) << got.value;
  EXPECT_EQ(got.err.message().rfind(source + ": ", 0), 0u) << got.err.message();
  EXPECT_TRUE(windowsCodeOf(got.err).has_value()) << got.err.message();
}

}  // namespace
}  // namespace darvia::testing
