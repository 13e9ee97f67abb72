/*
 * Turns Windows error codes into Error values with readable text, falling back from US English to
 * the default language and then to the bare number.
 */
#include <windows.h>

#include "core/text.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {
std::string messageIn(DWORD code, DWORD lang) {
  wchar_t* buf = nullptr;
  // The system allocates the buffer, which owner frees on each return. Inserts such as %1 stay as
  // text, because no arguments are passed to fill them.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(flags, nullptr, code, lang, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  win::LocalMem owner(buf);
  if (n == 0 || buf == nullptr) return {};
  std::u16string text(reinterpret_cast<const char16_t*>(buf), n);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  return utf16ToUtf8(text);
}
}  // namespace

std::string windowsErrorText(std::uint32_t code) {
  std::string text = messageIn(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = messageIn(code, 0);
  if (text.empty()) text = "winapi error #" + std::to_string(code);
  return text;
}

Error windowsError(std::uint32_t code) { return Error::windows(code, windowsErrorText(code)); }

Error lastWindowsError() { return windowsError(GetLastError()); }

}  // namespace darvia
