#include "pipeline/installer_leftovers.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

// When RustDesk's installer counts as ended: its job holds RustDesk's installed program alone
// (the tray it leaves), compared as Windows compares paths; a console host beside it does not
// count; anything else (its script, the unpacked copy it runs from, an unreadable process) does.
TEST(InstallerLeftovers, OnlyTheInstalledProgramMeansTheInstallerHasEnded) {
  const std::string rdExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
  const struct {
    std::vector<std::string> job;
    bool ended;
  } cases[] = {
      {{}, true},
      {{rdExe}, true},
      {{"c:\\program files\\rustdesk\\RUSTDESK.EXE", "C:\\windows\\system32\\conhost.exe"}, true},
      {{rdExe, "C:\\Users\\admin\\AppData\\Local\\rustdesk\\rustdesk.exe"}, false},
      {{rdExe, "C:\\Windows\\System32\\cmd.exe"}, false},
      {{rdExe, ""}, false},
      {{"C:\\Program Files\\RustDesk\\rustdesk.exe.bak"}, false},
      {{"C:\\Windows\\System32\\conhost.exe.exe"}, false},
  };
  for (const auto& c : cases) {
    std::string listed;
    for (const auto& p : c.job) listed += p + "; ";
    EXPECT_EQ(onlyInstalledProgram(c.job, rdExe), c.ended) << listed;
  }
}

}  // namespace
}  // namespace darvia
