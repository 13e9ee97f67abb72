/*
 * Checks which folder names count as installers' folders, and that the sweep of earlier runs'
 * folders removes those and passes over others. The fixture fills a fake file layer with two such
 * folders, each holding an installer, and one named temp; the test makes one removal fail, sweeps,
 * and compares what is left and what was logged.
 */
#include "acquire/installer_folder.h"

#include <gtest/gtest.h>

#include "tests/acquire/fake_download.h"
#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeDownloadFiles;
using testing::FakeSystem;

const std::string kParent = "C:\\ProgramData\\Darvia";
const std::string kOld1 = "darvia-rustdesk-00112233aabbccdd";
const std::string kOld2 = "darvia-rustdesk-ffeeddccbbaa9988";

// A name counts when sixteen lowercase hex digits follow the prefix: fifteen, seventeen or
// capitals fail, and so does a backslash among them, even at the right length.
TEST(InstallerFolderName, OnlyTheNamesNewInstallerFolderGives) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"darvia-rustdesk-00112233aabbccdd", true},
      {"darvia-rustdesk-00112233AABBCCDD", false},
      {"darvia-rustdesk-00112233aabbccd", false},
      {"darvia-rustdesk-00112233aabbccdde", false},
      {"darvia-rustdesk-0011223\\aabbccdd", false},
      {"darvia-rustdesk-..", false},
      {"installazione-assistenza.log", false},
      {"temp", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isInstallerFolderName(c.name), c.ok) << c.name;
}

class InstallerFolders : public ::testing::Test {
 protected:
  InstallerFolders() {
    log.open();
    for (const auto& name : {kOld1, kOld2}) {
      files.folders.insert(kParent + "\\" + name);
      files.files[kParent + "\\" + name + "\\rustdesk-1.4.2-x86_64.msi"] = "MZ";
    }
    files.folders.insert(kParent + "\\temp");
  }
  std::string logText() { return sys.content(log.path()); }

  FakeSystem sys;
  Log log{sys};
  FakeDownloadFiles files;
};

// Every run starts by removing what earlier runs left; only installers' folders go, and one that
// cannot go yet (its installer still runs) is noted and left.
TEST_F(InstallerFolders, EarlierRunsFoldersGoAtTheStart) {
  files.unremovable[kOld2] = Error::msg("file in uso");
  removeOldInstallerFolders(files, log);
  // The fake records attempts, so the folder that could not go is listed too, while temp was not
  // even tried.
  EXPECT_EQ(files.removed, (std::vector<std::string>{kOld1, kOld2}));
  EXPECT_EQ(files.folders, (std::set<std::string>{kParent + "\\" + kOld2, kParent + "\\temp"}));
  EXPECT_EQ(files.files.size(), 1u);
  EXPECT_NE(logText().find("cartella " + kOld2 + " non rimossa: file in uso"), std::string::npos)
      << logText();
}

}  // namespace
}  // namespace darvia
