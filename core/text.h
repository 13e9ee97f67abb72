#pragma once
// Text helpers: UTF-8 inside the program, UTF-16 at Windows calls.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace darvia {

// UTF-8 → UTF-16. Invalid input is an error (nothing is guessed).
Result<std::u16string> utf8ToUtf16(std::string_view s);
// UTF-16 → UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
// Appends the code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// The UTF-8 sequence at s[i] (i < s.size()): its code point and length; length 0 when the bytes
// there are not a valid sequence (over-long forms, surrogates and values past U+10FFFF included),
// with `valid` the number of bytes that began one.
struct Utf8Sequence {
  char32_t cp = 0;
  std::size_t length = 0;
  std::size_t valid = 0;
};
Utf8Sequence decodeUtf8(std::string_view s, std::size_t i);
bool isValidUtf8(std::string_view s);

// White space removed at both ends (ASCII blanks, tabs, line ends, vertical tab, form feed,
// and the Unicode white space U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000).
std::string_view trimSpace(std::string_view s);

// Joins path components with backslashes; an empty first component is dropped
// ("" + "RustDesk" → "RustDesk"), and no separator is doubled when a component already ends in one.
std::string joinPath(std::initializer_list<std::string_view> parts);
// The last element of a path (after the last backslash or slash).
std::string_view baseName(std::string_view path);
// The path up to its last separator, without it; empty when there is none.
std::string_view dirName(std::string_view path);

// Equal but for the case of ASCII letters (as Windows compares paths of its own drives).
bool samePath(std::string_view a, std::string_view b);

// Every occurrence of `from` replaced by `to`; `from` empty leaves the text unchanged.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Appends `item` to a list for the log or the user: "a" then "a, b".
void appendListed(std::string& list, std::string_view item);

}  // namespace darvia
