#include "bridge/notice_win.h"

#include <windows.h>

#include <optional>

#include "core/sysdll_win.h"
#include "core/wide_win.h"

namespace darvia {

namespace {

constexpr const wchar_t* kCaption = L"Darvia \u00b7 Assistenza remota";

int messageBox(HWND owner, const std::string& text, UINT type) {
  static const auto messageBoxW = win::systemProc<decltype(&::MessageBoxW)>(L"user32.dll", "MessageBoxW");
  if (messageBoxW == nullptr) return 0;
  return messageBoxW(owner, win::wide(text).c_str(), kCaption, type | MB_SETFOREGROUND);
}

// Takes a quit of the message loop out of the queue, if one is there: a modal box that sees it
// ends at once and posts it again.
std::optional<int> takeQuit() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return std::nullopt;
  return static_cast<int>(msg.wParam);
}

}  // namespace

void noticeBox(void* owner, const std::string& text) {
  (void)messageBox(static_cast<HWND>(owner), text, MB_OK | MB_ICONINFORMATION);
}

void copyOfferBox(const std::string& text, const std::function<std::string()>& copy) {
  std::string shown = text;
  std::optional<int> quit;
  for (;;) {
    const int answer = messageBox(nullptr, shown, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
    const std::optional<int> quitNow = takeQuit();
    if (quitNow) quit = quitNow;
    if (answer == IDYES) {
      shown = text + "\n\n" + copy();
      continue;
    }
    // Neither Yes nor No: the loop was told to quit (the window was closed), which ends a modal
    // box at once, and the box comes back; a box that cannot be shown at all is not tried again.
    if (answer == IDNO || !quitNow) break;
  }
  if (quit) PostQuitMessage(*quit);  // the window's loop ends now that the box is answered
}

std::function<void(const std::string&)> tellInWindow(Window& view) {
  return [&view](const std::string& text) {
    view.dispatch([&view, text] { noticeBox(view.nativeHandle(), text); });
  };
}

std::function<void(const std::string&, std::function<std::string()>)> tellWithCopyInWindow(Window& view) {
  return [&view](const std::string& text, std::function<std::string()> copy) {
    view.dispatch([text, copy = std::move(copy)] { copyOfferBox(text, copy); });
  };
}

}  // namespace darvia
