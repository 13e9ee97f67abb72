// The program's own message boxes, shown for real and answered the way a person at the screen
// would: found by caption, read, and one of their buttons pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notice_win.h"
#include "core/wide_win.h"
#include "tests/support/message_window_win.h"

namespace darvia {
namespace {

struct ShownBox {
  HWND hwnd = nullptr;
  std::wstring text;  // of its Static controls, joined
  int defaultId = 0;
  HWND owner = nullptr;
};

BOOL CALLBACK collectText(HWND child, LPARAM lp) {
  wchar_t cls[32] = L"";
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"Static") == 0) {
    wchar_t text[4096] = L"";
    GetWindowTextW(child, text, 4096);
    *reinterpret_cast<std::wstring*>(lp) += text;
  }
  return TRUE;
}

// Waits up to 20 s for a box with this caption that is not `other`.
ShownBox waitForBox(const wchar_t* caption, HWND other = nullptr) {
  ShownBox box;
  for (int i = 0; i < 400 && box.hwnd == nullptr; ++i) {
    HWND h = FindWindowW(L"#32770", caption);
    if (h != nullptr && h != other && IsWindowVisible(h)) {
      box.hwnd = h;
    } else {
      Sleep(50);
    }
  }
  if (box.hwnd == nullptr) return box;
  EnumChildWindows(box.hwnd, &collectText, reinterpret_cast<LPARAM>(&box.text));
  const LRESULT def = SendMessageW(box.hwnd, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) box.defaultId = LOWORD(def);
  box.owner = GetWindow(box.hwnd, GW_OWNER);
  return box;
}

void press(const ShownBox& box, int id) { PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

struct ConfirmCase {
  const char* name;
  int pressed;
  bool confirmed;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ConfirmBox : public ::testing::TestWithParam<ConfirmCase> {};

// The box belongs to the program's window, shows the whole question, and its default button (what
// Enter, or a stray key press, chooses) is No: only Yes confirms.
TEST_P(ConfirmBox, IsOwnedByTheWindowDefaultsToNoAndConfirmsOnlyOnYes) {
  testing::MessageWindow owner;
  const std::string question =
      "Vuoi installare questo file come amministratore?\n\nFile: rustdesk-9.9.9-x86_64.exe";
  std::atomic<int> answer{-1};
  std::thread asking([&] { answer = confirmBox(owner.nativeHandle(), question) ? 1 : 0; });
  const ShownBox box = waitForBox(kConfirmCaption);
  ASSERT_NE(box.hwnd, nullptr) << "no confirmation box appeared";
  EXPECT_EQ(box.owner, static_cast<HWND>(owner.nativeHandle()));
  EXPECT_EQ(box.defaultId, IDNO);
  EXPECT_NE(box.text.find(win::wide("File: rustdesk-9.9.9-x86_64.exe")), std::wstring::npos);
  press(box, GetParam().pressed);
  asking.join();
  EXPECT_EQ(answer.load(), GetParam().confirmed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmBox,
                         ::testing::Values(ConfirmCase{"yes", IDYES, true}, ConfirmCase{"no", IDNO, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Yes copies and brings the box back with the copy's outcome; No closes it.
TEST(CopyOfferBox, YesCopiesAndShowsTheBoxAgainNoCloses) {
  std::atomic<int> copies{0};
  std::thread showing([&] {
    copyOfferBox("ID RustDesk: 123456789", [&] {
      ++copies;
      return std::string("Copiati negli appunti.");
    });
  });
  const wchar_t* caption = L"Darvia \u00b7 Assistenza remota";
  const ShownBox first = waitForBox(caption);
  ASSERT_NE(first.hwnd, nullptr);
  EXPECT_EQ(first.defaultId, IDNO);
  EXPECT_EQ(first.text.find(L"Copiati"), std::wstring::npos);
  press(first, IDYES);
  ShownBox again;
  for (int i = 0; i < 100; ++i) {  // the first box goes, the next one comes
    again = waitForBox(caption, first.hwnd);
    if (again.hwnd != nullptr && again.text.find(L"Copiati") != std::wstring::npos) break;
  }
  ASSERT_NE(again.hwnd, nullptr);
  EXPECT_NE(again.text.find(L"ID RustDesk: 123456789"), std::wstring::npos);
  EXPECT_NE(again.text.find(L"Copiati negli appunti."), std::wstring::npos);
  press(again, IDNO);
  showing.join();
  EXPECT_EQ(copies.load(), 1);
}

}  // namespace
}  // namespace darvia
