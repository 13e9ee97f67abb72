// Where RustDesk is installed: the first InstallLocation of RustDesk's keys, in its order, else
// Program Files; a folder that isn't a plain local path, or that others may change, is refused.
#include "rustdesk/install_folder.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

const std::string kProgramFiles = "C:\\Program Files";

TEST(RustDeskFolder, FirstKeyThatNamesOneElseProgramFiles) {
  struct Case {
    std::vector<std::string> locations;
    std::string folder;
    bool fromRegistry;
  };
  const std::vector<Case> cases = {
      {{}, "C:\\Program Files\\RustDesk", false},
      {{"", "", "", "", ""}, "C:\\Program Files\\RustDesk", false},
      {{"", "", "", "", "D:\\Strumenti\\RustDesk"}, "D:\\Strumenti\\RustDesk", true},
      {{"", "C:\\Is1\\RustDesk", "", "", "D:\\Strumenti\\RustDesk"}, "C:\\Is1\\RustDesk", true},
      {{"E:\\Stato", "C:\\Is1"}, "E:\\Stato", true},
      {{"", "", "", "", "D:\\Contabilità\\RustDesk\\\\"}, "D:\\Contabilità\\RustDesk", true},
  };
  for (const Case& c : cases) {
    const RustDeskFolder got = rustDeskFolderFrom(c.locations, kProgramFiles);
    EXPECT_EQ(got.folder, c.folder);
    EXPECT_EQ(got.exe, c.folder + "\\rustdesk.exe");
    EXPECT_EQ(got.fromRegistry, c.fromRegistry) << c.folder;
    EXPECT_EQ(got.problem, "") << c.folder;
  }
  EXPECT_EQ(rustDeskFolderFrom({}, "").exe, "") << "no Program Files: no file at all";
}

TEST(RustDeskFolder, WhatIsNotAPlainLocalPathIsRefused) {
  for (const std::string bad :
       {"\\\\server\\share\\RustDesk", "\\\\?\\C:\\RustDesk", "RustDesk", "C:RustDesk", "C:\\..\\Windows",
        "C:\\Tools\\.\\RustDesk", "C:\\Tools\\\\RustDesk", "C:/Tools/RustDesk", "C:\\Tools\\Rust:Desk",
        "C:\\Tools\\Rust\nDesk", "%ProgramFiles%\\RustDesk", "1:\\RustDesk", "C:"}) {
    const RustDeskFolder got = rustDeskFolderFrom({bad}, kProgramFiles);
    EXPECT_EQ(got.exe, "") << bad;
    EXPECT_NE(got.problem.find("non è un percorso locale di questo computer"), std::string::npos) << bad;
  }
  for (const std::string good :
       {"C:\\Program Files\\RustDesk", "d:\\RustDesk", "C:\\Programmi àè\\Rust Desk"})
    EXPECT_TRUE(plainLocalPath(good)) << good;
  EXPECT_EQ(
      unusableFolder("D:\\Strumenti\\RustDesk", kOthersMayChange),
      "RustDesk è installato in D:\\Strumenti\\RustDesk, una cartella che può modificare anche chi non è "
      "amministratore: non lo avvio da amministratore. Disinstalla RustDesk e riprova: questo programma "
      "lo installerà nella cartella Programmi.");
  EXPECT_EQ(
      rustDeskFolderFrom({"\\\\server\\RustDesk"}, kProgramFiles).problem,
      "RustDesk è installato in \"\\\\\\\\server\\\\RustDesk\", una cartella che non è un percorso locale di "
      "questo computer: non lo avvio da amministratore. Disinstalla RustDesk e riprova: questo programma "
      "lo installerà nella cartella Programmi.");
}

TEST(RustDeskFolder, OnlyAdministratorsMayChangeIt) {
  const std::string trustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  constexpr std::uint32_t readExecute = 0x1200a9, modify = 0x1301bf, full = 0x1f01ff;
  struct Case {
    std::string sid;
    std::uint32_t mask;
    bool inheritOnly;
    bool changes;
  };
  const std::vector<Case> cases = {
      // What Program Files gives its folders.
      {"S-1-5-18", full, false, false},
      {"S-1-5-32-544", full, false, false},
      {trustedInstaller, full, false, false},
      {"S-1-5-32-545", readExecute, false, false},
      {"S-1-15-2-1", readExecute, false, false},
      {"S-1-3-0", 0x10000000, true, false},
      // A folder made at the root of C: passes on the root's "Authenticated Users: modify".
      {"S-1-5-11", modify, false, true},
      {"S-1-5-32-545", 0x2, false, true},  // adding a DLL beside it is enough
      {"S-1-5-32-545", 0x4, false, true},
      {"S-1-5-32-545", 0x40, false, true},            // deleting what is inside
      {"S-1-5-21-1-2-3-1001", 0x10000, false, true},  // deleting or renaming it
      {"S-1-1-0", 0x40000, false, true},              // changing its access list
      {"S-1-1-0", 0x80000, false, true},              // taking it over
      {"S-1-5-32-545", 0x40000000, false, true},      // generic write
      {"S-1-5-32-545", 0x10000000, false, true},      // generic all
      {"S-1-5-32-545", modify, true, false},          // only for what is made inside
      {"S-1-3-4", full, false, false},                // the owner's rights: the owner is judged apart
  };
  for (const Case& c : cases)
    EXPECT_EQ(othersMayChange(c.sid, c.mask, c.inheritOnly), c.changes) << c.sid << " " << c.mask;
}

}  // namespace
}  // namespace darvia
