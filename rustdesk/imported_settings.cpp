/*
 * Edits the text of RustDesk's two TOML files in memory and judges each result by parsing it
 * again. Both public functions list the names present with tomlTable, cut lines with
 * tomlWithoutLines, guided by one test for tables and one for top-level keys, and then parse what
 * is left. If that doesn't parse or still shows a dropped name, the kept text becomes empty and
 * the removed list becomes "*". Writing the result is left to the caller.
 */
#include "rustdesk/imported_settings.h"

#include <array>

#include "core/text.h"
#include "rustdesk/toml_lines.h"
#include "rustdesk/toml_reader.h"

namespace darvia {

namespace {

constexpr std::array<std::string_view, 4> kDroppedKeys = {"rendezvous_server", "serial", "unlock_pin",
                                                          "trusted_devices"};
constexpr std::array<std::string_view, 2> kDroppedTables = {"socks", "options"};
constexpr std::array<std::string_view, 2> kPasswordKeys = {"password", "salt"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// True for `head`, and for `head.more` (spaces allowed before the dot).
bool namesOrOpens(std::string_view name, std::string_view head) {
  if (!name.starts_with(head)) return false;
  // After the head "options", the name "options .x" leaves ".x" and matches, while "options2"
  // leaves "2" and does not.
  const std::string_view rest = trimSpace(name.substr(head.size()));
  return rest.empty() || rest.front() == '.';
}

// "options", "options.x", "'options'.x": the table itself, a sub-table or a dotted key in it.
bool inDroppedTable(std::string_view name) {
  for (std::string_view table : kDroppedTables) {
    const std::string bare(table);
    if (namesOrOpens(name, bare) || namesOrOpens(name, "'" + bare + "'") ||
        namesOrOpens(name, "\"" + bare + "\""))
      return true;
  }
  return false;
}

// Top-level keys are held against the table names too, because TOML can also write a table's entry
// without a header, as in options.x = 1.
bool dropsTopLevel(std::string_view key) { return among(kDroppedKeys, key) || inDroppedTable(key); }

// True when the text reads as TOML and none of the dropped names is left in it.
bool holdsNone(std::string_view text) {
  const Result<TomlTable> top = tomlTable(text, "");
  if (!top.ok()) return false;
  for (const auto& [key, value] : top.value)
    if (dropsTopLevel(key)) return false;
  // A table counts as gone when the parser gives no values for it; one that can't be read fails
  // the check.
  for (std::string_view table : kDroppedTables) {
    const Result<TomlTable> values = tomlTable(text, table);
    if (!values.ok() || !values.value.empty()) return false;
  }
  return true;
}

bool dropsPasswordKey(std::string_view key) { return among(kPasswordKeys, key); }
// The line edit takes a table test as well, and the main file has no table to drop.
bool dropsNoTable(std::string_view) { return false; }

}  // namespace

ImportedSettings withoutImportedSettings(std::string_view text) {
  ImportedSettings out;
  if (const Result<TomlTable> top = tomlTable(text, ""); top.ok()) {
    for (std::string_view key : kDroppedKeys)
      if (top.value.count(key)) out.removed.emplace_back(key);
  }
  for (std::string_view table : kDroppedTables) {
    const Result<TomlTable> values = tomlTable(text, table);
    if (!values.ok() || values.value.empty()) continue;
    if (table == "options") {
      // Options are listed one by one, such as "options.whitelist", while socks is listed only by
      // its table name.
      for (const auto& [name, value] : values.value) out.removed.push_back("options." + name);
    } else {
      out.removed.emplace_back(table);
    }
  }
  out.kept = tomlWithoutLines(text, inDroppedTable, dropsTopLevel);
  if (!holdsNone(out.kept)) {
    // Not TOML as RustDesk writes it: none of it is kept, RustDesk reads all its defaults.
    out.kept.clear();
    // Replaces the names found so far. It also keeps the list non-empty when no name had been
    // recognised, so a caller that tests the list for emptiness still writes the cleared text.
    out.removed = {"*"};
  }
  return out;
}

ImportedSettings withoutImportedPassword(std::string_view text) {
  ImportedSettings out;
  if (const Result<TomlTable> top = tomlTable(text, ""); top.ok()) {
    for (std::string_view key : kPasswordKeys)
      if (top.value.count(key)) out.removed.emplace_back(key);
  }
  out.kept = tomlWithoutLines(text, dropsNoTable, dropsPasswordKey);
  const Result<TomlTable> left = tomlTable(out.kept, "");
  bool proven = left.ok();
  // The parsed table is consulted only while proven holds, so a failed parse is never searched;
  // one key still present is enough to reject the text.
  for (std::string_view key : kPasswordKeys) proven = proven && !left.value.count(key);
  if (!proven) {
    out.kept.clear();
    out.removed = {"*"};
  }
  return out;
}

}  // namespace darvia
