// The reader of RustDesk's service files: what Rust's `toml` crate writes (pretty form: literal
// strings where it can, multi-line arrays with trailing commas, quoted keys for names with dots),
// the rest of TOML read for its shape, and damaged texts refused with the line named.
#include "rustdesk/toml_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace darvia {
namespace {

using Kind = TomlValue::Kind;

TomlValue str(const char* text) { return {Kind::string, text}; }

// A RustDesk.toml as the service writes it (toml 0.7, to_string_pretty).
const char* const kMainFile =
    "id = '123456789'\n"
    "enc_id = '00ZmFrZQ=='\n"
    "password = ''\n"
    "salt = 'abc123'\n"
    "key_pair = [\n"
    "    [\n"
    "    12,\n"
    "    250,\n"
    "],\n"
    "    [],\n"
    "]\n"
    "key_confirmed = true\n"
    "\n"
    "[keys_confirmed]\n"
    "\"192.168.1.20:21116\" = false\n"
    "rd = true\n";

TEST(TomlTable, ReadsTheServicesMainFile) {
  auto top = tomlTable(kMainFile, "");
  ASSERT_TRUE(top.ok()) << top.err.message();
  EXPECT_EQ(top.value, (TomlTable{{"id", str("123456789")},
                                  {"enc_id", str("00ZmFrZQ==")},
                                  {"password", str("")},
                                  {"salt", str("abc123")},
                                  {"key_confirmed", {Kind::boolean, "true"}}}));
  auto hosts = tomlTable(kMainFile, "keys_confirmed");
  ASSERT_TRUE(hosts.ok()) << hosts.err.message();
  EXPECT_EQ(hosts.value,
            (TomlTable{{"192.168.1.20:21116", {Kind::boolean, "false"}}, {"rd", {Kind::boolean, "true"}}}));
}

TEST(TomlTable, ReadsEveryStringForm) {
  const struct {
    const char* name;
    std::string line;
    std::string want;
  } cases[] = {
      {"literal", "v = 'C:\\path\\x'", "C:\\path\\x"},
      {"basic with escapes", "v = \"a\\tb\\\"c\\\\d\\n\"", "a\tb\"c\\d\n"},
      {"unicode escapes", "v = \"\\u00e8\\U0001F600\"", "\xc3\xa8\xf0\x9f\x98\x80"},
      {"multi-line literal, first line end dropped", "v = '''\nit's\n'''", "it's\n"},
      {"multi-line basic", "v = \"\"\"\none\r\ntwo\"\"\"", "one\ntwo"},
      {"multi-line basic, line-ending backslash", "v = \"\"\"a \\  \n\n   b\"\"\"", "a b"},
      {"quotes before the closing ones", "v = '''x'''''", "x''"},
      {"a comment after the value", "v = 'x' # note", "x"},
      {"tabs and a Windows line end", "v\t=\t'x'\r\n", "x"},
  };
  for (const auto& c : cases) {
    auto read = tomlTable(c.line, "");
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.err.message();
    EXPECT_EQ(read.value, (TomlTable{{"v", str(c.want.c_str())}})) << c.name;
  }
}

TEST(TomlTable, IntegersInDecimalOtherValuesLeftOut) {
  const std::string text =
      "nat_type = 1\n"
      "serial = -0\n"
      "big = 9_223_372_036_854_775_807\n"
      "small = -9223372036854775808\n"
      "mask = 0xff\n"
      "ratio = 1.5e3\n"
      "when = 1979-05-27 07:32:00Z\n"
      "never = -inf\n"
      "socks = { proxy = 'p', port = [1, [2, {a = 1}]] }\n"
      "list = [ 'a', \"b\", '''c''', ]\n"
      "[[peers]]\n"
      "nat_type = 7\n";
  auto read = tomlTable(text, "");
  ASSERT_TRUE(read.ok()) << read.err.message();
  EXPECT_EQ(read.value, (TomlTable{{"nat_type", {Kind::integer, "1"}},
                                   {"serial", {Kind::integer, "0"}},
                                   {"big", {Kind::integer, "9223372036854775807"}},
                                   {"small", {Kind::integer, "-9223372036854775808"}},
                                   {"mask", {Kind::integer, "255"}}}));
  auto socks = tomlTable(text, "socks");
  ASSERT_TRUE(socks.ok()) << socks.err.message();
  EXPECT_EQ(socks.value, (TomlTable{{"proxy", str("p")}}));
  auto peers = tomlTable(text, "peers");  // an array of tables is not one table
  ASSERT_TRUE(peers.ok()) << peers.err.message();
  EXPECT_TRUE(peers.value.empty());
}

TEST(TomlTable, TablesAndDottedKeysFindTheirValues) {
  const std::string text =
      "options.direct = 'Y'\n"
      "[other]\n"
      "key = 'no'\n"
      "[[peers]]\n"  // a table after an array of tables is a table again
      "key = 'peer'\n"
      "[ \"options\" ]\n"
      "key = 'yes'\n"
      "[options.sub]\n"
      "key = 'deeper'\n"
      "[x]\n"
      "options.stray = 'not top'\n";
  auto options = tomlTable(text, "options");
  ASSERT_TRUE(options.ok()) << options.err.message();
  EXPECT_EQ(options.value, (TomlTable{{"direct", str("Y")}, {"key", str("yes")}}));
}

TEST(TomlTable, DamagedTextsAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    std::string text;
    const char* line;
  } cases[] = {
      {"two equals", "a = 1\nkey_confirmed = = true\n", "(riga 2)"},
      {"two strings", "approve-mode = 'it''s'\n", "(riga 1)"},
      {"unterminated", "\n\nkey = 'unterminated\n", "(riga 3)"},
      {"unterminated multi-line", "key = '''never\n\n", "(riga 3)"},
      {"no value", "key =\n", "(riga 1)"},
      {"no key", "= 'x'\n", "(riga 1)"},
      {"bare word", "key = maybe\n", "(riga 1)"},
      {"control character in a header", "[\x03options]\n", "(riga 1)"},
      {"control character in a string", "k = 'a\x01'\n", "(riga 1)"},
      {"unknown escape", "k = \"\\q\"\n", "(riga 1)"},
      {"surrogate escape", "k = \"\\ud800\"\n", "(riga 1)"},
      {"short escape", "k = \"\\u12\"\n", "(riga 1)"},
      {"integer too large", "n = 9223372036854775808\n", "(riga 1)"},
      {"leading zero", "a = 1\n\nn = 007\n", "(riga 3)"},
      {"open header", "[options\nk = 1\n", "(riga 1)"},
      {"open array", "k = [1, 2\n", "(riga 2)"},
      {"array without commas", "k = [1 2]\n", "(riga 1)"},
      {"open inline table", "k = { a = 1\n", "(riga 1)"},
      {"too many closing quotes", "k = '''a''''''\n", "(riga 1)"},
      {"key given twice", "[options]\nk = 'a'\nk = 'b'\n", "(riga 3)"},
      {"lone carriage return", "k = 1\rj = 2\n", "(riga 1)"},
      {"nesting too deep", "k = " + std::string(200, '[') + std::string(200, ']') + "\n", "(riga 1)"},
  };
  for (const auto& c : cases) {
    auto read = tomlTable(c.text, "options");
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_NE(read.err.message().find(c.line), std::string::npos) << c.name << ": " << read.err.message();
  }
}

}  // namespace
}  // namespace darvia
