#include <windows.h>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "tests/support/forwarding_system_win.h"
#include "tests/support/temp_dir_win.h"
#include "tests/support/unix_link_win.h"

namespace darvia {
namespace {

// The real system with ProgramData somewhere of the test's own.
class TestProgramData final : public testing::ForwardingSystem {
 public:
  explicit TestProgramData(std::string folder) : folder_(std::move(folder)) {}
  Result<std::string> systemFolder(SystemFolder which) override {
    if (which == SystemFolder::ProgramData) return folder_;
    return realSystem().systemFolder(which);
  }

 private:
  std::string folder_;
};

// The log's folder under a ProgramData of the test's own. A standard user can make
// "<ProgramData>\Darvia" before the program ever runs; made a link to another place, the elevated
// program would append to a file there.
class LogPlaceOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::removeUnixTree(win::wide(base)));
    ASSERT_FALSE(realSystem().createDirectories(joinPath({base, "ProgramData"})));
    ASSERT_FALSE(realSystem().createDirectories(elsewhere));
  }
  void TearDown() override { EXPECT_TRUE(testing::removeUnixTree(win::wide(base))); }

  void startAndLog() {
    TestProgramData sys(joinPath({base, "ProgramData"}));
    Log log(sys);
    log.open();
    log.logf("riga di prova");
    log.close();
  }

  std::string base = joinPath({testing::systemTempDir(), "darvia-log-place"});
  std::string darvia = joinPath({base, "ProgramData", "Darvia"});
  std::string elsewhere = joinPath({base, "elsewhere"});
};

TEST_F(LogPlaceOnDisk, AFreshFolderIsMadeAndWrittenTwice) {
  startAndLog();
  startAndLog();
  auto text = realSystem().readFile(joinPath({darvia, "installazione-assistenza.log"}));
  ASSERT_TRUE(text.ok()) << text.err.message();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.value.find("riga di prova\r\n", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 2u);
}

TEST_F(LogPlaceOnDisk, AFolderThatIsALinkIsNotWrittenThrough) {
  ASSERT_TRUE(testing::makeUnixLink(win::wide(elsewhere), win::wide(darvia)));
  startAndLog();
  EXPECT_FALSE(realSystem().fileExists(joinPath({elsewhere, "installazione-assistenza.log"})))
      << "the log was written through the link";
}

TEST_F(LogPlaceOnDisk, ALinkFurtherUpIsNotFollowedEither) {
  // ProgramData itself redirected: the whole way to the file is refused.
  ASSERT_TRUE(testing::removeUnixTree(win::wide(joinPath({base, "ProgramData"}))));
  ASSERT_TRUE(testing::makeUnixLink(win::wide(elsewhere), win::wide(joinPath({base, "ProgramData"}))));
  startAndLog();
  EXPECT_FALSE(realSystem().fileExists(joinPath({elsewhere, "Darvia", "installazione-assistenza.log"})));
}

}  // namespace
}  // namespace darvia
