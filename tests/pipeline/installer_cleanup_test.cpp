#include "pipeline/installer_cleanup.h"

#include <gtest/gtest.h>

#include "acquire/installer_folder.h"
#include "tests/acquire/fake_download.h"
#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeDownloadFiles;
using testing::FakeSystem;

const std::string kParent = "C:\\ProgramData\\Darvia";
const std::string kOld1 = "darvia-rustdesk-00112233aabbccdd";
const std::string kOld2 = "darvia-rustdesk-ffeeddccbbaa9988";

class InstallerFolders : public ::testing::Test {
 protected:
  InstallerFolders() {
    log.open();
    for (const auto& name : {kOld1, kOld2}) {
      files.folders.insert(kParent + "\\" + name);
      files.files[kParent + "\\" + name + "\\rustdesk-1.4.2-x86_64.msi"] = "MZ";
    }
  }

  FakeSystem sys;
  // Must stay declared after sys: members are initialised in declaration order, and log is built
  // from sys.
  Log log{sys};
  FakeDownloadFiles files;
};

// The run's own folder goes once its installer has ended, whatever the outcome, once however
// often the end is waited for; an installer that lies elsewhere leaves every folder alone.
TEST_F(InstallerFolders, TheRunsFolderGoesWhenTheInstallerHasEnded) {
  class Ended final : public RunningProcess {
   public:
    explicit Ended(FakeDownloadFiles& files) : files_(files) {}
    Error wait() override {
      if (waits_++ == 0) {
        EXPECT_TRUE(files_.removed.empty()) << "removed while the installer ran";
      }
      return Error::msg("codice di uscita 1");
    }
    std::vector<std::string> jobPrograms() override { return {}; }
    std::vector<std::string> endJob() override { return {}; }

   private:
    FakeDownloadFiles& files_;
    int waits_ = 0;
  };
  auto process = removingFolderAfterwards(std::make_unique<Ended>(files), files, log,
                                          kParent + "\\" + kOld1 + "\\rustdesk-1.4.2-x86_64.msi");
  EXPECT_EQ(process->wait().message(), "codice di uscita 1");
  EXPECT_EQ(process->wait().message(), "codice di uscita 1");
  EXPECT_EQ(files.removed, std::vector<std::string>{kOld1});
  EXPECT_EQ(files.folders.count(kParent + "\\" + kOld1), 0u);

  for (const std::string& elsewhere :
       {std::string("E:\\rustdesk-1.4.2-x86_64.msi"), kParent + "\\temp\\rustdesk-1.4.2-x86_64.msi",
        "C:\\Altro\\" + kOld2 + "\\rustdesk-1.4.2-x86_64.msi"}) {
    auto other = removingFolderAfterwards(std::make_unique<Ended>(files), files, log, elsewhere);
    files.removed.clear();
    (void)other->wait();
    EXPECT_TRUE(files.removed.empty()) << elsewhere;
  }
}

}  // namespace
}  // namespace darvia
