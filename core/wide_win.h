#pragma once
// UTF-8 ↔ wchar_t (UTF-16 on Windows) at the Win32 boundary.
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/text.h"

namespace darvia::win {

inline Result<std::wstring> toWide(std::string_view s) {
  auto u = utf8ToUtf16(s);
  if (!u.ok()) return u.err;
  return std::wstring(u.value.begin(), u.value.end());
}

// For texts the program itself built (always valid UTF-8); invalid input yields an empty text.
inline std::wstring wide(std::string_view s) { return toWide(s).value; }

inline std::string narrow(std::wstring_view w) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

}  // namespace darvia::win
