// Where RustDesk is installed, read from the registry as RustDesk reads it, and the password copy
// taken out of the administrator's own RustDesk.toml, on the machine itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/system.h"
#include "core/wide_win.h"
#include "rustdesk/install_folder.h"
#include "rustdesk/own_profile.h"

namespace darvia {
namespace {

const wchar_t* const kUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk";
const wchar_t* const kInstallState = L"Software\\RustDesk\\InstallState\\RustDesk";

void setLocation(const wchar_t* key, const std::wstring& folder) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(h, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

class RustDeskFolderOnWine : public ::testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstall);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\RustDesk");
  }
};

TEST_F(RustDeskFolderOnWine, TheRegistryDecidesInRustDesksOrder) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstall);
  const std::string programFiles = realSystem().systemFolder(SystemFolder::ProgramFiles).value;
  RustDeskFolder found = findRustDeskFolder(realSystem());
  EXPECT_EQ(found.exe, programFiles + "\\RustDesk\\rustdesk.exe");
  EXPECT_FALSE(found.fromRegistry);

  setLocation(kUninstall, L"C:\\Strumenti\\RustDesk\\");
  found = findRustDeskFolder(realSystem());
  EXPECT_EQ(found.exe, "C:\\Strumenti\\RustDesk\\rustdesk.exe");
  EXPECT_EQ(found.problem, "");

  setLocation(kInstallState, L"D:\\Stato\\RustDesk");  // asked first
  EXPECT_EQ(findRustDeskFolder(realSystem()).exe, "D:\\Stato\\RustDesk\\rustdesk.exe");

  setLocation(kInstallState, L"\\\\server\\share\\RustDesk");
  found = findRustDeskFolder(realSystem());
  EXPECT_EQ(found.exe, "");
  EXPECT_NE(found.problem.find("non è un percorso locale"), std::string::npos) << found.problem;
}

// The copy "--password" left in the administrator's own RustDesk.toml goes; the rest stays.
TEST(OwnProfileOnWine, ThePasswordCopyGoesTheRestStays) {
  wchar_t appData[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
  const std::wstring folder = std::wstring(appData) + L"\\RustDesk\\config";
  CreateDirectoryW((std::wstring(appData) + L"\\RustDesk").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\RustDesk.toml";
  {
    std::ofstream out(file.c_str(), std::ios::binary);
    out << "enc_id = '00abc'\npassword = '01storage'\nsalt = 'salt1'\nkey_confirmed = true\n";
  }
  const Result<std::string> removed = forgetOwnPassword();
  ASSERT_TRUE(removed.ok()) << removed.err.message();
  EXPECT_EQ(removed.value, "\"password\", \"salt\"");
  std::ifstream in(file.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "enc_id = '00abc'\nkey_confirmed = true\n");
  in.close();
  EXPECT_EQ(forgetOwnPassword().value, "") << "nothing left to take out";
  DeleteFileW(file.c_str());
  EXPECT_EQ(forgetOwnPassword().value, "") << "no file: nothing to do";
}

}  // namespace
}  // namespace darvia
