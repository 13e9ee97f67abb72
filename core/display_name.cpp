#include "core/display_name.h"

#include "core/text.h"

namespace darvia {

namespace {

// Unicode's format characters (general category Cf): invisible, and some of them reorder or hide
// the text around them.
bool isFormat(char32_t c) {
  struct Range {
    char32_t from, to;
  };
  static constexpr Range kFormat[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const Range& r : kFormat) {
    if (c >= r.from && c <= r.to) return true;
  }
  return false;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// White space of any kind, line and paragraph separators included.
bool isBlank(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string quotedName(std::string_view name, std::size_t limit) {
  if (limit == 0) limit = 1;
  std::string out = "\"";
  std::size_t shown = 0;                  // characters written after the opening quote
  std::size_t cutAt = std::string::npos;  // where the text stops when it is too long
  bool blank = false;                     // a blank waits for the next character shown
  bool tooLong = false;
  const auto show = [&](char32_t c) {
    if (shown + 1 == limit) cutAt = out.size();
    if (shown == limit) {
      tooLong = true;
      return;
    }
    appendUtf8(out, c);
    ++shown;
  };
  for (std::size_t i = 0; i < name.size() && !tooLong;) {
    const Utf8Sequence seq = decodeUtf8(name, i);
    const char32_t c = seq.length == 0 ? char32_t{0xFFFD} : seq.cp;
    i += seq.length != 0 ? seq.length : (seq.valid > 0 ? seq.valid : 1);
    if (isBlank(c)) {
      blank = shown > 0;
      continue;
    }
    if (isControl(c) || isFormat(c)) continue;
    if (blank) show(U' ');
    blank = false;
    show(c);
  }
  if (tooLong) {
    out.resize(cutAt);
    while (out.size() > 1 && out.back() == ' ') out.pop_back();
    out += "\u2026";
  }
  return out + "\"";
}

}  // namespace darvia
