// The reader of the service's RustDesk2.toml [options]: any text is either refused with a message
// or read, never a crash; and options written as RustDesk writes them (Rust's `toml` crate:
// literal strings where they fit, basic strings with escapes otherwise, multi-line literal strings
// for texts with line ends, quoted keys for names that are not bare) read back as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rustdesk/service_config.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

namespace {

bool isBare(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f;
}

std::string basic(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (isControl(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The value as the writer picks its form; `style` chooses among the forms that fit.
std::string written(std::string_view text, unsigned style) {
  bool control = false;
  for (const char c : text) control = control || (isControl(c) && c != '\n');
  const bool newline = text.find('\n') != std::string_view::npos;
  if (!control && !newline && text.find('\'') == std::string_view::npos && style % 2 == 0) {
    return "'" + std::string(text) + "'";
  }
  if (!control && newline && text.find("'''") == std::string_view::npos && !text.ends_with("''") &&
      !text.ends_with("'") && style % 3 == 0) {
    return "'''\n" + std::string(text) + "'''";
  }
  return basic(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  // Any text: a value or a message.
  const Result<TomlStrings> options = tomlStrings(text, "options");
  FUZZ_CHECK(options.ok() || !options.err.message().empty());

  // The input as name/value pairs (cut at NUL bytes), written and read back.
  const auto parts = fuzz::split(text, '\0');
  TomlStrings wanted;
  std::string file = "rendezvous_server = 'rd.example:21116'\nnat_type = 1\n\n[options]\n";
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string name(parts[i]);
    if (!wanted.emplace(name, std::string(parts[i + 1])).second) continue;
    file +=
        (isBare(name) ? name : basic(name)) + " = " + written(parts[i + 1], static_cast<unsigned>(i)) + "\n";
  }
  file += "\n[other]\nkey = 'elsewhere'\n";
  const Result<TomlStrings> back = tomlStrings(file, "options");
  if (!back.ok()) std::fprintf(stderr, "%s\n%s\n", back.err.message().c_str(), file.c_str());
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(back.value == wanted);
  return 0;
}
