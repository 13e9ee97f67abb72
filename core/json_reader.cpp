#include <charconv>

#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"

namespace darvia {

// The reader: RFC 8259 exactly (no comments, no trailing commas, no leading zeros, no control
// characters or invalid UTF-8 in texts, no lone surrogates). It keeps the open arrays and objects
// on a stack of its own, so any depth of nesting costs heap, not the thread's stack.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  bool document(Json& out) {
    struct Open {
      Json container;
      std::string name;  // an object's member being read
    };
    std::vector<Open> open;
    for (;;) {
      // A value: a scalar, or the start of an array or object.
      skipSpace();
      if (i_ >= s_.size()) return false;
      Json v;
      const char c = s_[i_];
      if (c == '[' || c == '{') {
        ++i_;
        open.push_back({c == '[' ? Json::array() : Json::object(), {}});
        skipSpace();
        if (i_ < s_.size() && s_[i_] == (c == '[' ? ']' : '}')) {
          ++i_;
          v = std::move(open.back().container);
          open.pop_back();
        } else {
          if (c == '{' && !memberName(open.back().name)) return false;
          continue;
        }
      } else if (!scalar(v)) {
        return false;
      }
      // Where the value goes, and what closes after it.
      for (;;) {
        if (open.empty()) {
          out = std::move(v);
          skipSpace();
          return i_ == s_.size();
        }
        Open& top = open.back();
        if (top.container.is_array()) {
          std::get<Json::Array>(top.container.v_).push_back(std::move(v));
        } else {
          std::get<Json::Object>(top.container.v_).emplace_back(std::move(top.name), std::move(v));
        }
        skipSpace();
        if (i_ >= s_.size()) return false;
        const bool isArray = top.container.is_array();
        if (s_[i_] == ',') {
          ++i_;
          if (!isArray && !memberName(top.name)) return false;
          break;  // the next value
        }
        if (s_[i_] != (isArray ? ']' : '}')) return false;
        ++i_;
        v = std::move(top.container);
        if (!isArray) Json::settle(std::get<Json::Object>(v.v_));
        open.pop_back();
      }
    }
  }

 private:
  // A member's name and its colon.
  bool memberName(std::string& name) {
    skipSpace();
    name.clear();
    if (i_ >= s_.size() || s_[i_] != '"' || !string(name)) return false;
    skipSpace();
    if (i_ >= s_.size() || s_[i_] != ':') return false;
    ++i_;
    return true;
  }

  bool scalar(Json& out) {
    switch (s_[i_]) {
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out.v_ = std::move(text);
        return true;
      }
      case 't':
        return word("true", out, Json(true));
      case 'f':
        return word("false", out, Json(false));
      case 'n':
        return word("null", out, Json());
      default:
        return number(out);
    }
  }

  bool word(std::string_view w, Json& out, Json v) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    out = std::move(v);
    return true;
  }

  bool hex4(unsigned& unit) {
    if (s_.size() - i_ < 4) return false;
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool string(std::string& out) {
    ++i_;  // "
    for (;;) {
      if (i_ >= s_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= s_.size()) return false;
        const char e = s_[i_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            unsigned unit = 0;
            if (!hex4(unit)) return false;
            char32_t cp = unit;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
            if (unit >= 0xD800 && unit <= 0xDBFF) {
              unsigned low = 0;
              if (s_.substr(i_, 2) != "\\u") return false;
              i_ += 2;
              if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
              cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
          }
          default:
            return false;
        }
        continue;
      }
      const Utf8Sequence d = decodeUtf8(s_, i_);
      if (d.length == 0) return false;
      out.append(s_.substr(i_, d.length));
      i_ += d.length;
    }
  }

  bool digits() {
    const std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  bool number(Json& out) {
    const std::size_t start = i_;
    const bool negative = s_[i_] == '-';
    if (negative) ++i_;
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return false;
      whole = false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
      whole = false;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    if (whole) {  // out of range: read as a double, as JSON readers commonly do
      if (negative) {
        std::int64_t n = 0;
        if (std::from_chars(first, last, n).ec == std::errc()) {
          out.v_ = n;
          return true;
        }
      } else {
        std::uint64_t n = 0;
        if (std::from_chars(first, last, n).ec == std::errc()) {
          out.v_ = n;
          return true;
        }
      }
    }
    // The program's own exact reader (±infinity past the range, as JSON readers do), not
    // from_chars (32 KB for doubles) nor strtod (26 KB with its engine), linked in for this alone.
    out.v_ = readDecimal(std::string_view(first, static_cast<std::size_t>(last - first)));
    return true;
  }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

Json Json::parse(std::string_view text) {
  Json out;
  if (!JsonReader(text).document(out)) out.v_ = Discarded{};
  return out;
}

}  // namespace darvia
