// The settings of the user at the screen are read from that user's hive: HKEY_USERS\<SID> when it
// is another account's than the program's own, HKEY_CURRENT_USER when it is the program's own or
// that user's hive is not loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "platform/session_user_win.h"
#include "platform/text_scale_win.h"
#include "tests/support/windows_only_win.h"

namespace darvia {
namespace {

constexpr const wchar_t* kTextSizeKeys[] = {L"Software", L"Software\\Microsoft",
                                            L"Software\\Microsoft\\Accessibility"};

// A user's text size in the hive `root`, for one test; what it made there is removed after.
class HiveTextSize {
 public:
  HiveTextSize(HKEY root, DWORD percent) : root_(root) {
    for (int i = 0; i < 3; ++i) {
      HKEY key = nullptr;
      existed_[i] = RegOpenKeyExW(root, kTextSizeKeys[i], 0, KEY_READ, &key) == ERROR_SUCCESS;
      if (key != nullptr) RegCloseKey(key);
    }
    set_ = RegSetKeyValueW(root, kTextSizeKeys[2], L"TextScaleFactor", REG_DWORD, &percent, sizeof percent) ==
           ERROR_SUCCESS;
  }
  ~HiveTextSize() {
    RegDeleteKeyValueW(root_, kTextSizeKeys[2], L"TextScaleFactor");
    for (int i = 2; i >= 0; --i) {
      if (!existed_[i]) RegDeleteKeyW(root_, kTextSizeKeys[i]);
    }
  }
  HiveTextSize(const HiveTextSize&) = delete;
  HiveTextSize& operator=(const HiveTextSize&) = delete;
  bool set() const { return set_; }

 private:
  HKEY root_;
  bool existed_[3] = {};
  bool set_ = false;
};

// Under Wine (one user) the user at the screen is the program's own: the text size read is the
// one in HKEY_CURRENT_USER.
TEST(DesktopUserHive, OneUserReadsTheProgramsOwnHive) {
  const std::string self = win::processUserSid();
  ASSERT_FALSE(self.empty());
  if (win::desktopUser().sid != self) {
    ASSERT_FALSE(testing::underWine()) << "Wine has one user";
    GTEST_SKIP() << "the user at the screen is another account";
  }
  EXPECT_EQ(win::DesktopUserHive().key(), HKEY_CURRENT_USER);
  EXPECT_EQ(win::DesktopUserHive(self).key(), HKEY_CURRENT_USER);
  const HiveTextSize text(HKEY_CURRENT_USER, 150);
  ASSERT_TRUE(text.set());
  EXPECT_DOUBLE_EQ(win::textScaleFactor(), 1.5);
}

// A user who is not logged on has no hive under HKEY_USERS: the program's own is read.
TEST(DesktopUserHive, AnUnloadedHiveFallsBackToTheProgramsOwn) {
  EXPECT_EQ(win::DesktopUserHive("S-1-5-21-1-2-3-4444").key(), HKEY_CURRENT_USER);
  EXPECT_EQ(win::DesktopUserHive("").key(), HKEY_CURRENT_USER);
}

// Another account at the screen: its hive is read, not the program's own. A second account's
// session cannot be made by a test; HKEY_USERS\<own SID>_Classes stands in for it: a hive under
// HKEY_USERS other than HKEY_CURRENT_USER, loaded and writable without further rights.
TEST(DesktopUserHive, AnotherAccountsValueNotTheProgramsOwn) {
  DARVIA_WINDOWS_ONLY("Wine has one user and keeps no separate hives under HKEY_USERS");
  const std::string other = win::processUserSid() + "_Classes";
  HKEY otherRoot = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, win::wide(other).c_str(), 0, KEY_READ | KEY_WRITE, &otherRoot),
            ERROR_SUCCESS);
  {
    const HiveTextSize mine(HKEY_CURRENT_USER, 125);
    const HiveTextSize theirs(otherRoot, 175);
    ASSERT_TRUE(mine.set());
    ASSERT_TRUE(theirs.set());
    const win::DesktopUserHive hive(other);
    EXPECT_NE(hive.key(), HKEY_CURRENT_USER);
    EXPECT_DOUBLE_EQ(win::textScaleFactorIn(hive.key()), 1.75);
    EXPECT_DOUBLE_EQ(win::textScaleFactorIn(HKEY_CURRENT_USER), 1.25);
  }
  RegCloseKey(otherRoot);
}

}  // namespace
}  // namespace darvia
