/*
 * Shows texts in a system message box, whose function is looked up once; without it nothing is
 * shown. The task in showNotice holds its own copy of the text.
 */
#include "bridge/notice_win.h"

#include <windows.h>

#include <thread>

#include "core/sysdll_win.h"
#include "core/wide_win.h"

namespace darvia {

void noticeBox(const std::string& text) {
  static const auto messageBoxW = win::systemProc<decltype(&::MessageBoxW)>(L"user32.dll", "MessageBoxW");
  if (messageBoxW == nullptr) return;
  messageBoxW(nullptr, win::wide(text).c_str(), L"Darvia \u00b7 Assistenza remota",
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void showNotice(const std::string& text) {
  std::thread([text] { noticeBox(text); }).detach();
}

}  // namespace darvia
