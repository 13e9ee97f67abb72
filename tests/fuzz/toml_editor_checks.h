#pragma once
// What the three line editors of RustDesk's files promise, checked on any text and on files built
// from the lines RustDesk writes, with multi-line strings whose lines look like table headers among
// them: what they keep reads as TOML, holds none of what had to go, and is the original's lines in
// their order with some left out; what they can't prove they don't keep at all.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "rustdesk/toml_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace darvia::fuzz {

// Whether `kept` is `text` with some whole lines left out (each line with its line end).
inline bool linesOf(std::string_view kept, std::string_view text) {
  while (!kept.empty()) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    if (kept.starts_with(line)) kept.remove_prefix(line.size());
  }
  return true;
}

// The top level of `text` holds none of `keys`, and each of `tables` is empty there.
inline bool holdsNone(std::string_view text, std::initializer_list<const char*> keys,
                      std::initializer_list<const char*> tables) {
  const Result<TomlTable> top = tomlTable(text, "");
  if (!top.ok()) return false;
  for (const char* key : keys)
    if (top.value.count(key)) return false;
  for (const char* table : tables) {
    const Result<TomlTable> values = tomlTable(text, table);
    if (!values.ok() || !values.value.empty()) return false;
  }
  return true;
}

// A file from the lines RustDesk writes and the ones that trouble a line edit, chosen by `in`.
inline std::string builtFile(FuzzedDataProvider& in) {
  static const char* const lines[] = {
      "enc_id = '00abc'\n",
      "password = '01hash'\n",
      "salt = 'salt'\n",
      "key_confirmed = true\n",
      "key_confirmed = false\n",
      "nat_type = 1\n",
      "serial = 3\n",
      "rendezvous_server = 'x:21116'\n",
      "unlock_pin = '00pin'\n",
      "trusted_devices = '00t'\n",
      "[keys_confirmed]\n",
      "rd = true\n",
      "'10.0.0.1:21116' = false\n",
      "[options]\n",
      "[options] # nota\n",
      "whitelist = '10.9.9.9'\n",
      "'2fa' = 'JBSW'\n",
      "[socks]\n",
      "proxy = 'p:1080'\n",
      "[other]\n",
      "keep = 1\n",
      "note = '''\n",
      "'''\n",
      "note2 = \"\"\"\n",
      "\"\"\"\n",
      "key_pair = [\n",
      "    [1, 2],\n",
      "]\n",
      "\n",
      "# comment\n",
      "options.whitelist = 'a'\n",
      "keys_confirmed.rd = true\n",
      "[[peers]]\n",
      "\r\n",
  };
  std::string file;
  const int count = in.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < count; ++i)
    file += lines[in.ConsumeIntegralInRange<std::size_t>(0, sizeof lines / sizeof *lines - 1)];
  return file;
}

}  // namespace darvia::fuzz
