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
  const std::string admins = "S-1-5-32-544", system = "S-1-5-18", users = "S-1-5-32-545",
                    authenticated = "S-1-5-11", someone = "S-1-5-21-1-2-3-1001";
  const std::string trustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  constexpr std::uint32_t readExecute = 0x1200a9, modify = 0x1301bf, addFile = 0x2, full = 0x1f01ff;
  // What Program Files gives its folders: administrators, SYSTEM and TrustedInstaller change them,
  // users read, the creator's rights are only passed on.
  const std::vector<AccessEntry> programFiles = {{"S-1-3-0", 0x10000000, true, true},
                                                 {system, full},
                                                 {admins, full},
                                                 {users, readExecute},
                                                 {trustedInstaller, full},
                                                 {"S-1-15-2-1", readExecute}};
  EXPECT_EQ(otherWriter(admins, programFiles), "");
  EXPECT_EQ(otherWriter(trustedInstaller, programFiles), "");
  EXPECT_EQ(otherWriter(someone, programFiles), someone) << "an owner changes the access list";
  // A folder made at the root of C: passes on the root's "Authenticated Users: modify".
  std::vector<AccessEntry> atRoot = programFiles;
  atRoot.push_back({authenticated, modify});
  EXPECT_EQ(otherWriter(admins, atRoot), authenticated);
  EXPECT_EQ(otherWriter(admins, {{users, addFile}}), users) << "adding a DLL beside it is enough";
  EXPECT_EQ(otherWriter(admins, {{users, 0x40000000}}), users) << "generic write";
  EXPECT_EQ(otherWriter(admins, {{users, modify, true, true}}), "") << "only for what is made inside";
  EXPECT_EQ(otherWriter(admins, {{users, modify, false}}), "") << "a denial gives nothing";
}

}  // namespace
}  // namespace darvia
