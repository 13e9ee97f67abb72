/*
 * Runs localInstaller against a real folder on disk instead of a fake file system. The fixture
 * recreates one scratch folder before a test and removes it afterwards; in between, the test adds
 * files through touch and compares the path that comes back.
 */
#include <gtest/gtest.h>

#include "acquire/local_installer.h"
#include "core/system.h"
#include "core/text.h"
#include "tests/support/stick_system_win.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

class LocalInstallerOnDisk : public ::testing::Test {
 protected:
  // A run cut short skips TearDown, so its leftovers are cleared first.
  void SetUp() override {
    (void)realSystem().removeTree(dir);
    ASSERT_FALSE(realSystem().createDirectories(dir));
    touch("DarviaAssistenza.exe");
  }
  void TearDown() override { (void)realSystem().removeTree(dir); }
  void touch(const std::string& name) {
    auto f = realSystem().openAppend(joinPath({dir, name}));
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(f.value->append("MZ"));
  }

  std::string dir = joinPath({testing::systemTempDir(), "darvia-acquire-stick"});
  // Takes dir in its initialiser, so it must stay declared below it.
  testing::StickSystem sys{dir, dir};
};

TEST_F(LocalInstallerOnDisk, NewestRealFileIsChosenAndFoldersAreNot) {
  EXPECT_EQ(localInstaller(sys), "");
  touch("rustdesk-1.9.9-x86_64.msi");
  // Compared as text, 1.9.9 would beat 1.10.0, since 9 sorts after 1.
  touch("rustdesk-1.10.0-x86_64.msi");
  touch("rustdesk-2.0.0-x86_64.msi.txt");
  ASSERT_FALSE(realSystem().createDirectories(joinPath({dir, "rustdesk-9.9.9-x86_64.msi"})));
  EXPECT_EQ(localInstaller(sys), joinPath({dir, "rustdesk-1.10.0-x86_64.msi"}));
}

TEST_F(LocalInstallerOnDisk, NamesAreMatchedAsTheListingGivesThem) {
  touch("RUSTDESK-3.0.0-X86_64.EXE");  // the file system keeps the capitals: not an installer name
  touch("rustdesk-1.2-x86_64.msi");
  EXPECT_EQ(localInstaller(sys), joinPath({dir, "rustdesk-1.2-x86_64.msi"}));
}

TEST_F(LocalInstallerOnDisk, MissingFolderGivesNothing) {
  testing::StickSystem elsewhere(joinPath({dir, "missing"}), dir);
  EXPECT_EQ(localInstaller(elsewhere), "");
}

}  // namespace
}  // namespace darvia
