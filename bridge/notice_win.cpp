#include "bridge/notice_win.h"

#include <windows.h>

#include "core/sysdll_win.h"
#include "core/threads.h"
#include "core/wide_win.h"

namespace darvia {

namespace {

constexpr const wchar_t* kCaption = L"Darvia \u00b7 Assistenza remota";

int messageBox(HWND owner, const std::string& text, const wchar_t* caption, UINT type) {
  static const auto messageBoxW = win::systemProc<decltype(&::MessageBoxW)>(L"user32.dll", "MessageBoxW");
  if (messageBoxW == nullptr) return 0;
  return messageBoxW(owner, win::wide(text).c_str(), caption, type | MB_SETFOREGROUND);
}

}  // namespace

void noticeBox(const std::string& text) {
  (void)messageBox(nullptr, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

void showNotice(const std::string& text) {
  Thread([text] { noticeBox(text); }).detach();
}

bool confirmBox(void* owner, const std::string& text) {
  return messageBox(static_cast<HWND>(owner), text, kConfirmCaption,
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void copyOfferBox(const std::string& text, const std::function<std::string()>& copy) {
  std::string shown = text;
  while (messageBox(nullptr, shown, kCaption, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDYES)
    shown = text + "\n\n" + copy();
}

void showCopyOffer(const std::string& text, std::function<std::string()> copy) {
  Thread([text, copy = std::move(copy)] { copyOfferBox(text, copy); }).detach();
}

}  // namespace darvia
