#include <cmath>

#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"

namespace darvia {

namespace {

void appendEscape(std::string& out, unsigned unit) {
  out += "\\u";
  out += hexPadded(unit, 4);
}

void writeString(std::string& out, std::string_view s, bool ensureAscii) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Sequence d = decodeUtf8(s, i);
    // A broken sequence, as far as it went, is one U+FFFD.
    const char32_t cp = d.length == 0 ? 0xFFFD : d.cp;
    i += d.length == 0 ? std::max<std::size_t>(1, d.valid) : d.length;
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (cp < 0x20) {
      appendEscape(out, cp);
    } else if (cp < 0x80 || !ensureAscii) {
      appendUtf8(out, cp);
    } else if (cp < 0x10000) {
      appendEscape(out, cp);
    } else {
      appendEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
      appendEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  out += '"';
}

void writeDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  std::string text;
  for (int precision = 15; precision <= 17; ++precision) {  // the shortest text that reads back
    text = generalText(d, precision);
    if (readDecimal(text) == d) break;
  }
  out += text;
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void write(std::string& out, const Json& v, bool ensureAscii) {
  if (v.is_null() || v.is_discarded()) {
    out += "null";
  } else if (v.is_boolean()) {
    out += v.get<bool>() ? "true" : "false";
  } else if (v.is_number_unsigned()) {
    out += std::to_string(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    out += std::to_string(v.get<std::int64_t>());
  } else if (v.is_number_float()) {
    writeDouble(out, v.get<double>());
  } else if (v.is_string()) {
    writeString(out, v.get_ref<const std::string&>(), ensureAscii);
  } else if (v.is_array()) {
    out += '[';
    const char* sep = "";
    for (const Json& e : v.elements()) {
      out += sep;
      write(out, e, ensureAscii);
      sep = ",";
    }
    out += ']';
  } else {
    out += '{';
    const char* sep = "";
    for (const auto& [name, e] : v.members()) {
      out += sep;
      writeString(out, name, ensureAscii);
      out += ':';
      write(out, e, ensureAscii);
      sep = ",";
    }
    out += '}';
  }
}

}  // namespace

std::string Json::dump(bool ensureAscii) const {
  std::string out;
  write(out, *this, ensureAscii);
  return out;
}

}  // namespace darvia
