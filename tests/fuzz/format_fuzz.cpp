// The formatter: %q quoting is reversible and keeps control and layout characters out of the log
// line; %v shows a text unchanged; a duration's short form reads back as the same duration; %w
// makes its error the cause exactly when it is the verb that takes the error; any format, however
// malformed, gives a line.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

namespace {

std::optional<std::uint32_t> hexValue(std::string_view digits) {
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Reads back a quoted text: the escapes the formatter writes, every other byte as it stands.
std::optional<std::string> unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (q[i] == '"') return std::nullopt;  // an unescaped quote inside
    if (q[i] != '\\') {
      out += q[i];
      continue;
    }
    if (++i >= q.size()) return std::nullopt;
    const char e = q[i];
    const std::string_view simple = "\"\\abfnrtv";
    const std::string_view meant = "\"\\\a\b\f\n\r\t\v";
    if (const auto at = simple.find(e); at != std::string_view::npos) {
      out += meant[at];
      continue;
    }
    const std::size_t width = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (width == 0 || i + width >= q.size()) return std::nullopt;
    const auto v = hexValue(q.substr(i + 1, width));
    if (!v) return std::nullopt;
    if (e == 'x') {
      out += static_cast<char>(*v);
    } else {
      appendUtf8(out, *v);
    }
    i += width;
  }
  return out;
}

// Reads back the short form of a duration (0s, 500ms, 3µs, 7ns, 1h2m3.5s, with a leading "-").
std::optional<std::int64_t> parseDuration(std::string_view s) {
  bool negative = false;
  if (s.starts_with("-")) {
    negative = true;
    s.remove_prefix(1);
  }
  // Nanoseconds as a magnitude; the most negative duration has no positive counterpart.
  unsigned __int128 total = 0;
  while (!s.empty()) {
    std::size_t i = 0;
    unsigned __int128 whole = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      whole = whole * 10 + static_cast<unsigned>(s[i++] - '0');
    if (i == 0) return std::nullopt;
    unsigned __int128 fraction = 0;
    unsigned __int128 scale = 1;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        fraction = fraction * 10 + static_cast<unsigned>(s[i++] - '0');
        scale *= 10;
      }
    }
    s.remove_prefix(i);
    unsigned __int128 unit = 0;
    for (const auto& [name, ns] : {std::pair<std::string_view, std::uint64_t>{"ns", 1},
                                   {"\xC2\xB5s", 1000},
                                   {"ms", 1000000},
                                   {"h", 3600000000000},
                                   {"m", 60000000000},
                                   {"s", 1000000000}}) {
      if (s.starts_with(name)) {
        unit = ns;
        s.remove_prefix(name.size());
        break;
      }
    }
    if (unit == 0) return std::nullopt;
    total += whole * unit + fraction * unit / scale;
  }
  const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
  if (total > limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(-static_cast<__int128>(total))
                  : static_cast<std::int64_t>(total);
}

// The verb that takes the first argument, the way the formatter reads a format: 0 when none does.
char firstVerb(std::string_view fmt) {
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    if (i + 1 >= fmt.size()) return 0;
    if (fmt[++i] != '%') return fmt[i];
  }
  return 0;
}

bool layoutSafe(std::string_view line) {
  for (unsigned char c : line) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // U+2028, U+2029 (line and paragraph separators) and U+202E (right-to-left override).
  for (std::string_view bad : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE"}) {
    if (line.find(bad) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto nanos = in.ConsumeIntegral<std::int64_t>();
  const auto number = in.ConsumeIntegral<std::int64_t>();
  const std::string fmt = in.ConsumeRandomLengthString(256);
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::string quoted = quote(text);
  FUZZ_CHECK(isValidUtf8(quoted));
  FUZZ_CHECK(layoutSafe(quoted));
  FUZZ_CHECK(unquote(quoted) == text);
  FUZZ_CHECK(format("%q", text) == quoted);
  FUZZ_CHECK(format("%v", text) == text);
  FUZZ_CHECK(format("%d|%v", number, text) == std::to_string(number) + "|" + text);

  const std::chrono::nanoseconds d(nanos);
  const std::string shown = formatDuration(d);
  FUZZ_CHECK(parseDuration(shown) == nanos);
  FUZZ_CHECK(format("%v", d) == shown);

  // Any format with any arguments gives a line; with no verb at all the format is the line.
  const Error cause = Error::msg(text);
  const std::string line = format(fmt, text, number, cause, true, d);
  if (fmt.find('%') == std::string::npos) FUZZ_CHECK(line.starts_with(fmt + "%!(EXTRA "));
  const Error made = errorf(fmt, cause);
  FUZZ_CHECK((made.cause().ok() ? 0 : 1) == (firstVerb(fmt) == 'w' ? 1 : 0));
  if (!made.cause().ok()) FUZZ_CHECK(&made.cause().message() == &cause.message());
  return 0;
}
