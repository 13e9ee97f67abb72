#include "rustdesk/toml_reader.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/toml_scalars.h"

namespace darvia {

namespace {

using namespace toml;

constexpr int kMaxNesting = 32;  // arrays and inline tables inside one another

using Path = std::vector<std::string>;

class Reader {
 public:
  Reader(std::string_view text, std::string_view table) : s_(text), wanted_(table) {}

  Result<TomlTable> read() {
    while (document()) {
    }
    if (!why_.empty()) return Error::msg(format("file TOML non valido (riga %d): %s", line_, why_));
    return std::move(kept_);
  }

 private:
  // One line of the document; false at the end or at the first fault.
  bool document() {
    skipBlank();
    if (atEnd()) return false;
    if (newline()) return true;
    if (peek() == '#') return skipComment();
    if (peek() == '[') {
      if (!tableHeader()) return false;
    } else if (!keyValue(table_, !inArrayOfTables_, 0)) {
      return false;
    }
    return endOfLine();
  }

  bool atEnd() const { return at_ >= s_.size(); }
  char peek(std::size_t ahead = 0) const { return at_ + ahead < s_.size() ? s_[at_ + ahead] : '\0'; }
  bool more(std::size_t ahead = 0) const { return at_ + ahead < s_.size(); }
  bool fail(const char* why) {
    if (why_.empty()) why_ = why;
    return false;
  }

  void skipBlank() {
    while (more() && (peek() == ' ' || peek() == '\t')) ++at_;
  }
  bool newline() {
    if (more() && peek() == '\n') {
      ++at_;
    } else if (more(1) && peek() == '\r' && peek(1) == '\n') {
      at_ += 2;
    } else {
      return false;
    }
    ++line_;
    return true;
  }
  bool skipComment() {
    while (more() && peek() != '\n') ++at_;
    return true;
  }
  bool endOfLine() {
    skipBlank();
    if (more() && peek() == '#') skipComment();
    if (atEnd() || newline()) return true;
    return fail("testo in più dopo il valore");
  }
  // Blanks, comments and line ends, as arrays allow between their values.
  void skipSpace() {
    for (;;) {
      skipBlank();
      if (more() && peek() == '#') skipComment();
      if (!newline()) return;
    }
  }

  bool tableHeader() {
    ++at_;  // [
    const bool ofTables = more() && peek() == '[';
    if (ofTables) ++at_;
    Path name;
    if (!key(name)) return false;
    if (!(more() && peek() == ']')) return fail("intestazione di tabella non chiusa");
    ++at_;
    if (ofTables) {
      if (!(more() && peek() == ']')) return fail("intestazione di tabella non chiusa");
      ++at_;
    }
    table_ = std::move(name);
    inArrayOfTables_ = ofTables;
    return true;
  }

  // A key, dotted or not, each part bare or quoted.
  bool key(Path& parts) {
    for (;;) {
      skipBlank();
      std::string part;
      if (more() && peek() == '"') {
        if (!basicString(part)) return false;
      } else if (more() && peek() == '\'') {
        if (!literalString(part)) return false;
      } else {
        const std::size_t from = at_;
        while (more() && isBareKeyChar(peek())) ++at_;
        if (at_ == from) return fail("chiave mancante");
        part.assign(s_.substr(from, at_ - from));
      }
      parts.push_back(std::move(part));
      skipBlank();
      if (!(more() && peek() == '.')) return true;
      ++at_;
    }
  }

  // key = value, under `where`; kept when it falls in the wanted table and `keep` is set.
  bool keyValue(const Path& where, bool keep, int nesting) {
    Path parts;
    if (!key(parts)) return false;
    if (!(more() && peek() == '=')) return fail("manca '=' dopo la chiave");
    ++at_;
    skipBlank();
    Path full = where;
    full.insert(full.end(), parts.begin(), parts.end() - 1);
    std::optional<TomlValue> found;
    if (!value(full, parts.back(), keep, nesting, found)) return false;
    if (keep && found && wanted(full) && !kept_.emplace(parts.back(), std::move(*found)).second) {
      return fail("chiave ripetuta");
    }
    return true;
  }

  bool wanted(const Path& table) const {
    return wanted_.empty() ? table.empty() : table.size() == 1 && table[0] == wanted_;
  }

  // One value; strings, booleans and integers come back in `found`, the rest is only checked.
  bool value(const Path& where, const std::string& name, bool keep, int nesting,
             std::optional<TomlValue>& found) {
    if (atEnd()) return fail("valore mancante");
    const char c = peek();
    if (c == '"' || c == '\'') {
      std::string text;
      const bool multiline = peek(1) == c && peek(2) == c;
      const bool ok = c == '"' ? (multiline ? multilineBasicString(text) : basicString(text))
                               : (multiline ? multilineLiteralString(text) : literalString(text));
      if (ok) found = TomlValue{TomlValue::Kind::string, std::move(text)};
      return ok;
    }
    if (c == '[' || c == '{') {
      if (nesting >= kMaxNesting) return fail("valori annidati troppo a fondo");
      if (c == '[') return array(nesting + 1);
      Path inner = where;
      inner.push_back(name);
      return inlineTable(inner, keep, nesting + 1);
    }
    const std::size_t from = at_;
    while (more() && isTokenChar(peek())) ++at_;
    // A date and a time may be parted by a space.
    if (isDate(s_.substr(from, at_ - from)) && peek() == ' ' && isDigit(peek(1))) {
      ++at_;
      while (more() && isTokenChar(peek())) ++at_;
    }
    const std::string_view token = s_.substr(from, at_ - from);
    if (token == "true" || token == "false") {
      found = TomlValue{TomlValue::Kind::boolean, std::string(token)};
      return true;
    }
    if (const std::optional<std::int64_t> number = tomlInteger(token)) {
      found = TomlValue{TomlValue::Kind::integer, std::to_string(*number)};
      return true;
    }
    if (looksLikeInteger(token)) return fail("numero intero non valido o troppo grande");
    if (looksLikeOtherScalar(token)) return true;
    return fail("valore non valido");
  }

  bool array(int nesting) {
    ++at_;  // [
    const Path none;
    for (;;) {
      skipSpace();
      if (more() && peek() == ']') break;
      std::optional<TomlValue> ignored;
      if (!value(none, std::string(), false, nesting, ignored)) return false;
      skipSpace();
      if (more() && peek() == ',') {
        ++at_;
      } else if (!(more() && peek() == ']')) {
        return fail("array non chiuso");
      }
    }
    ++at_;
    return true;
  }

  bool inlineTable(const Path& where, bool keep, int nesting) {
    ++at_;  // {
    skipBlank();
    if (more() && peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      if (!keyValue(where, keep, nesting)) return false;
      skipBlank();
      if (more() && peek() == '}') {
        ++at_;
        return true;
      }
      if (!(more() && peek() == ',')) return fail("tabella in linea non chiusa");
      ++at_;
    }
  }

  bool basicString(std::string& out) {
    ++at_;  // "
    for (;;) {
      if (atEnd()) return fail("stringa non chiusa");
      const char c = s_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (isControl(c)) {
        return fail("carattere di controllo in una stringa");
      } else {
        out += c;
        ++at_;
      }
    }
  }

  bool multilineBasicString(std::string& out) {
    at_ += 3;
    newline();  // a line end right after the quotes is not part of the text
    for (;;) {
      if (atEnd()) return fail("stringa non chiusa");
      const char c = s_[at_];
      if (c == '"') {
        if (closesMultiline('"', out)) return why_.empty();
        continue;
      }
      if (c == '\\' && lineEndingBackslash()) continue;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (newline()) {
        out += '\n';
      } else if (isControl(c)) {
        return fail("carattere di controllo in una stringa");
      } else {
        out += c;
        ++at_;
      }
    }
  }

  bool literalString(std::string& out) {
    ++at_;  // '
    const std::size_t from = at_;
    for (;;) {
      if (atEnd()) return fail("stringa non chiusa");
      const char c = s_[at_];
      if (c == '\'') break;
      if (isControl(c)) return fail("carattere di controllo in una stringa");
      ++at_;
    }
    out.assign(s_.substr(from, at_ - from));
    ++at_;
    return true;
  }

  bool multilineLiteralString(std::string& out) {
    at_ += 3;
    newline();
    for (;;) {
      if (atEnd()) return fail("stringa non chiusa");
      const char c = s_[at_];
      if (c == '\'') {
        if (closesMultiline('\'', out)) return why_.empty();
        continue;
      }
      if (newline()) {
        out += '\n';
      } else if (isControl(c)) {
        return fail("carattere di controllo in una stringa");
      } else {
        out += c;
        ++at_;
      }
    }
  }

  // At a quote inside a multi-line string: three or more in a row end it (up to two more belong
  // to the text); fewer are text.
  bool closesMultiline(char quote, std::string& out) {
    std::size_t run = 0;
    while (more(run) && peek(run) == quote) ++run;
    if (run < 3) {
      out.append(run, quote);
      at_ += run;
      return false;
    }
    if (run > 5) fail("troppe virgolette alla fine di una stringa");
    out.append(run - 3, quote);
    at_ += run;
    return true;
  }

  // A backslash at a line's end (blanks may follow it) removes the line end and the blanks and
  // line ends after it.
  bool lineEndingBackslash() {
    std::size_t ahead = 1;
    while (more(ahead) && (peek(ahead) == ' ' || peek(ahead) == '\t')) ++ahead;
    const bool lineEnd =
        more(ahead) && (peek(ahead) == '\n' || (peek(ahead) == '\r' && peek(ahead + 1) == '\n'));
    if (!lineEnd) return false;
    at_ += ahead;
    for (;;) {
      skipBlank();
      if (!newline()) return true;
    }
  }

  bool escape(std::string& out) {
    ++at_;  // backslash
    if (atEnd()) return fail("sequenza di escape incompleta");
    const char c = s_[at_++];
    switch (c) {
      case 'b':
        out += '\b';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'r':
        out += '\r';
        return true;
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case 'u':
      case 'U': {
        const std::size_t digits = c == 'u' ? 4 : 8;
        std::uint32_t cp = 0;
        for (std::size_t k = 0; k < digits; ++k) {
          const int d = more() ? digitValue(peek()) : 99;
          if (d > 15) return fail("sequenza \\u non valida");
          cp = cp * 16 + static_cast<std::uint32_t>(d);
          ++at_;
        }
        if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return fail("carattere Unicode non valido");
        appendUtf8(out, cp);
        return true;
      }
      default:
        return fail("sequenza di escape non valida");
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::string_view wanted_;
  Path table_;
  bool inArrayOfTables_ = false;
  TomlTable kept_;
  std::string why_;
};

}  // namespace

Result<TomlTable> tomlTable(std::string_view text, std::string_view table) {
  return Reader(text, table).read();
}

}  // namespace darvia
