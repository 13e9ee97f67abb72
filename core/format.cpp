#include "core/format.h"

#include <vector>

#include "core/number_text.h"
#include "core/text.h"

namespace darvia {

namespace {

using Clock = std::chrono::nanoseconds;

void appendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
  out += prefix;
  out += hexPadded(value, digits);
}

// Printable in the sense of a log reader: no control characters, no line or paragraph separators.
bool printable(std::uint32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp < 0xA0) return false;
  if (cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  if (cp >= 0x200B && cp <= 0x200F) return false;
  if (cp >= 0x202A && cp <= 0x202E) return false;
  if (cp >= 0x2060 && cp <= 0x206F) return false;
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;
  // Matches the last two code points of each plane, such as U+FFFE and U+1FFFF, which Unicode sets
  // aside as noncharacters.
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  return true;
}

std::string text(const FormatArg& a, char verb) {
  return std::visit(
      [verb](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string_view>) {
          return std::string(v);
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
          return formatDuration(v);
        } else if constexpr (std::is_same_v<T, Error>) {
          return v ? v.message() : std::string("<nil>");
        } else {
          (void)verb;
          return generalText(v, 6);
        }
      },
      a.value());
}

bool isNumber(const FormatArg& a) {
  return std::holds_alternative<std::int64_t>(a.value()) || std::holds_alternative<std::uint64_t>(a.value());
}

// An argument is used up by each verb except "%%", even by an unknown verb, so later verbs keep
// their places. For example, "%d of %d" with the single argument 3 gives "3 of %!d(MISSING)".
std::string run(std::string_view fmt, std::initializer_list<FormatArg> args, Error* wrapped) {
  std::string out;
  out.reserve(fmt.size() + 16);
  const FormatArg* next = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    const char verb = fmt[++i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next == args.end()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const FormatArg& arg = *next++;
    switch (verb) {
      case 's':
      case 'v':
        out += text(arg, verb);
        break;
      case 'd':
        if (isNumber(arg)) {
          out += text(arg, verb);
        } else {
          out += "%!d(" + text(arg, verb) + ")";
        }
        break;
      case 'q':
        out += quote(text(arg, verb));
        break;
      case 'w':
        out += text(arg, verb);
        // The first non-empty error wins. An empty one leaves the slot empty, so a later %w can
        // still fill it, and an argument that is no error is only printed.
        if (wrapped != nullptr && !*wrapped) {
          if (const auto* e = std::get_if<Error>(&arg.value())) *wrapped = *e;
        }
        break;
      default:
        out += "%!";
        out += verb;
        out += "(" + text(arg, verb) + ")";
        break;
    }
  }
  // Arguments left over after the last verb are shown too, each in a marker of its own.
  for (; next != args.end(); ++next) out += "%!(EXTRA " + text(*next, 'v') + ")";
  return out;
}

}  // namespace

std::string formatDuration(std::chrono::nanoseconds d) {
  // Worked on the magnitude as an unsigned number: the most negative duration has no positive
  // counterpart of the same type.
  const bool negative = d.count() < 0;
  const auto count = static_cast<std::uint64_t>(d.count());
  const std::uint64_t ns = negative ? 0 - count : count;
  const std::string sign = negative ? "-" : "";
  if (ns == 0) return "0s";
  constexpr std::uint64_t kMicro = 1000;
  constexpr std::uint64_t kMilli = 1000 * kMicro;
  constexpr std::uint64_t kSecond = 1000 * kMilli;
  constexpr std::uint64_t kMinute = 60 * kSecond;
  constexpr std::uint64_t kHour = 60 * kMinute;
  if (ns < kSecond) {
    if (ns % kMilli == 0) return sign + std::to_string(ns / kMilli) + "ms";
    if (ns % kMicro == 0) return sign + std::to_string(ns / kMicro) + "µs";
    return sign + std::to_string(ns) + "ns";
  }
  const std::uint64_t h = ns / kHour;
  const std::uint64_t m = ns % kHour / kMinute;
  const std::uint64_t rest = ns % kMinute;
  std::string secs = std::to_string(rest / kSecond);
  const std::uint64_t frac = rest % kSecond;
  if (frac != 0) {
    std::string f = zeroPadded(static_cast<std::int64_t>(frac), 9);
    while (!f.empty() && f.back() == '0') f.pop_back();
    secs += "." + f;
  }
  std::string out = sign;
  if (h > 0) out += std::to_string(h) + "h";
  if (h > 0 || m > 0) out += std::to_string(m) + "m";
  return out + secs + "s";
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Sequence d = decodeUtf8(s, i);
    const char32_t cp = d.cp;
    const std::size_t len = d.length;
    if (len == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (printable(cp)) {
          out.append(s.substr(i, len));
        } else if (cp < 0x80) {
          appendHex(out, "\\x", cp, 2);
        } else if (cp < 0x10000) {
          appendHex(out, "\\u", cp, 4);
        } else {
          appendHex(out, "\\U", cp, 8);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string formatArgs(std::string_view fmt, std::initializer_list<FormatArg> args) { return run(fmt, args, nullptr); }

Error errorfArgs(std::string_view fmt, std::initializer_list<FormatArg> args) {
  Error cause;
  std::string message = run(fmt, args, &cause);
  // run has already printed the cause's text into the message, as wrap expects. With no cause
  // found, the result is a plain error.
  return cause ? Error::wrap(std::move(message), cause) : Error::msg(std::move(message));
}

}  // namespace darvia
