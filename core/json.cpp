#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"

namespace darvia {

namespace {

Json::Object::const_iterator lowerBound(const Json::Object& o, std::string_view name) {
  return std::lower_bound(o.begin(), o.end(), name,
                          [](const Json::Member& m, std::string_view n) { return m.first < n; });
}

// Sorts the members by name; of members with one name the last one stays. The sort is a stable
// merge sort written out, bottom up: std::stable_sort's instantiations for members would be 3.5 KB
// of the executable.
void settle(Json::Object& o) {
  const std::size_t n = o.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    Json::Object merged;
    merged.reserve(n);
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid;
      while (a < mid && b < hi) merged.push_back(std::move(o[b].first < o[a].first ? o[b++] : o[a++]));
      while (a < mid) merged.push_back(std::move(o[a++]));
      while (b < hi) merged.push_back(std::move(o[b++]));
    }
    o.swap(merged);
  }
  Json::Object kept;
  kept.reserve(o.size());
  for (std::size_t i = 0; i < o.size(); ++i) {
    if (i + 1 < o.size() && o[i + 1].first == o[i].first) continue;
    kept.push_back(std::move(o[i]));
  }
  o = std::move(kept);
}

void appendEscape(std::string& out, unsigned unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", unit);
  out += buf;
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
  char buf[32];
  for (int precision = 15; precision <= 17; ++precision) {  // the shortest text that reads back
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  const std::string_view text(buf);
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
        if (!isArray) settle(std::get<Json::Object>(v.v_));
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
    // strtod, not from_chars: the C library's reader is linked in anyway, from_chars for doubles
    // would add 32 KB. The program never changes the C locale, so the decimal point is '.'.
    const std::string text(first, last);
    out.v_ = std::strtod(text.c_str(), nullptr);  // ±HUGE_VAL past the range, as JSON readers do
    return true;
  }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

Json::~Json() {
  // The elements of nested arrays and objects are taken apart here, one level at a time, so that
  // destroying a deeply nested value does not recurse.
  if (!is_array() && !is_object()) return;
  if (size() == 0) return;
  std::vector<Json> pending;
  const auto takeChildren = [&pending](Json& j) {
    if (j.is_array()) {
      for (Json& e : std::get<Array>(j.v_)) pending.push_back(std::move(e));
      std::get<Array>(j.v_).clear();
    } else if (j.is_object()) {
      for (Member& m : std::get<Object>(j.v_)) pending.push_back(std::move(m.second));
      std::get<Object>(j.v_).clear();
    }
  };
  takeChildren(*this);
  while (!pending.empty()) {
    Json last = std::move(pending.back());
    pending.pop_back();
    takeChildren(last);
  }
}

Json::Json(const std::map<std::string, std::string>& members) {
  Object o;
  o.reserve(members.size());
  for (const auto& [name, value] : members) o.emplace_back(name, Json(value));
  v_ = std::move(o);  // a map is sorted already
}

Json::Json(std::initializer_list<Json> items) {
  const bool isObject = std::all_of(items.begin(), items.end(), [](const Json& e) {
    return e.is_array() && e.size() == 2 && e[0].is_string();
  });
  if (isObject) {
    Object o;
    for (const Json& e : items) o.emplace_back(e[0].get_ref<const std::string&>(), e[1]);
    settle(o);
    v_ = std::move(o);
  } else {
    v_ = Array(items);
  }
}

Json Json::array(std::initializer_list<Json> items) {
  Json j;
  j.v_ = Array(items);
  return j;
}

Json Json::object() {
  Json j;
  j.v_ = Object();
  return j;
}

Json Json::parse(std::string_view text) {
  Json out;
  if (!JsonReader(text).document(out)) out.v_ = Discarded{};
  return out;
}

const char* Json::type_name() const {
  switch (v_.index()) {
    case kNull:
      return "null";
    case kBool:
      return "boolean";
    case kString:
      return "string";
    case kArray:
      return "array";
    case kObject:
      return "object";
    case kDiscarded:
      return "discarded";
    default:
      return "number";
  }
}

double Json::asDouble() const {
  switch (v_.index()) {
    case kInt:
      return static_cast<double>(std::get<std::int64_t>(v_));
    case kUint:
      return static_cast<double>(std::get<std::uint64_t>(v_));
    case kDouble:
      return std::get<double>(v_);
    default:
      return 0;
  }
}

std::size_t Json::size() const {
  if (is_array()) return std::get<Array>(v_).size();
  if (is_object()) return std::get<Object>(v_).size();
  return 0;
}

Json& Json::operator[](std::string_view name) {
  if (is_null()) v_ = Object();
  Object& o = std::get<Object>(v_);
  auto at = o.begin() + (lowerBound(o, name) - o.cbegin());
  if (at == o.end() || at->first != name) at = o.emplace(at, std::string(name), Json());
  return at->second;
}

const Json& Json::operator[](std::string_view name) const {
  static const Json none;
  const Json* found = find(name);
  return found ? *found : none;
}

const Json* Json::find(std::string_view name) const {
  if (!is_object()) return nullptr;
  const Object& o = std::get<Object>(v_);
  const auto at = lowerBound(o, name);
  return at != o.end() && at->first == name ? &at->second : nullptr;
}

void Json::push_back(Json item) {
  if (is_null()) v_ = Array();
  std::get<Array>(v_).push_back(std::move(item));
}

std::string Json::dump(bool ensureAscii) const {
  std::string out;
  write(out, *this, ensureAscii);
  return out;
}

bool operator==(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float()) return a.asDouble() == b.asDouble();
    if (a.is_number_unsigned() != b.is_number_unsigned()) {
      const Json& s = a.is_number_unsigned() ? b : a;  // the signed one
      const Json& u = a.is_number_unsigned() ? a : b;
      const std::int64_t n = std::get<std::int64_t>(s.v_);
      return n >= 0 && static_cast<std::uint64_t>(n) == std::get<std::uint64_t>(u.v_);
    }
  }
  return a.v_ == b.v_;
}

}  // namespace darvia
