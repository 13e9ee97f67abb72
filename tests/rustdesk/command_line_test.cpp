/*
 * Checks how Windows command lines are built by reading them back: each quoted argument or whole
 * line goes through parseCommandLine, and the resulting argv must equal what went in. A fixed
 * table also pins the exact quoted text, so needless quotes fail even where they would parse
 * correctly. The last test adds hand-picked and random arguments to cover mixes of blanks, quotes
 * and backslashes.
 */
#include "rustdesk/command_line.h"

#include <gtest/gtest.h>

#include <random>

namespace darvia {
namespace {

// The C runtime's reading of a command line (the rules CommandLineToArgvW shares for everything
// after the program name): the oracle the quoting must satisfy.
std::vector<std::string> parseCommandLine(std::string_view line) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  std::string first;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) first += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) first += line[i];
  }
  argv.push_back(first);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    // Quotes switch this state without ending the argument: a"b c"d is read as one argument, ab
    // cd. A bare "" switches it on and off again, and the empty argument is still pushed.
    bool quoted = false;
    while (i < line.size()) {
      if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Half of the backslashes before a quote survive, and an odd count makes the quote
        // literal: three and a quote give \", two and a quote give one backslash and switch the
        // quoting.
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
          ++i;
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      arg.append(slashes, '\\');
      // An unquoted blank is left unread, so the check at the top of the loop ends the argument
      // there.
      if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
    }
    argv.push_back(arg);
  }
  return argv;
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string arg, quoted;
  } cases[] = {
      {"--get-id", "--get-id"},
      {"", "\"\""},
      {"key=value", "key=value"},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"a\"b", "\"a\\\"b\""},
      {"\"", "\"\\\"\""},
      {"C:\\path\\", "C:\\path\\"},                          // no blank: backslashes stay as they are
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // trailing backslash doubled before the quote
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // backslash before a quote: 2n+1
      {"\\\\server\\share", "\\\\server\\share"},
      {"pass \\\\", "\"pass \\\\\\\\\""},
      {"caffè città", "\"caffè città\""},
      {"\xff\xfe", "\xff\xfe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoteArgument(c.arg), c.quoted) << c.arg;
    // The x fills the program name's place, because the first token is not read by the argument
    // rules.
    EXPECT_EQ(parseCommandLine("x " + c.quoted), (std::vector<std::string>{"x", c.arg})) << c.arg;
  }
}

TEST(CommandLine, ProgramPathIsOneQuotedToken) {
  const std::string exe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
  EXPECT_EQ(buildCommandLine(exe, {"--option", "key"}), "\"" + exe + "\" --option key");
  EXPECT_EQ(buildCommandLine(exe, {}), "\"" + exe + "\"");
  // A quote cannot be part of a path; it must not end the first token and shift the arguments.
  EXPECT_EQ(parseCommandLine(buildCommandLine("C:\\a\"b.exe", {"x"})),
            (std::vector<std::string>{"C:\\ab.exe", "x"}));
}

TEST(CommandLine, EveryArgumentComesBackExactly) {
  const std::string exe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
  const std::vector<std::string> nasty = {
      "",           " ",           "\"",      "\\",
      "\\\\",       "\\\"",        "\"\"",    "a\\\\\"b c",
      "trailing\\", "trailing \\", "=",       "--config=",
      "a  b",       "\t",          "è\"\\ ü", "host=rd.example.it,key=AbC+/=",
  };
  EXPECT_EQ(parseCommandLine(buildCommandLine(exe, nasty)), [&] {
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), nasty.begin(), nasty.end());
    return argv;
  }());

  // Many random arguments made only of the characters the rules care about.
  std::mt19937 rng(20240307);
  // The fixed seed gives the same arguments on every run, so a failing round can be repeated.
  const std::string alphabet = "a \t\"\\=";
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> args(1 + rng() % 4);
    for (std::string& arg : args) {
      // Lengths run from 0 to 7, so empty arguments come up among the random ones too.
      const std::size_t n = rng() % 8;
      for (std::size_t k = 0; k < n; ++k) arg += alphabet[rng() % alphabet.size()];
    }
    std::vector<std::string> expected{exe};
    expected.insert(expected.end(), args.begin(), args.end());
    ASSERT_EQ(parseCommandLine(buildCommandLine(exe, args)), expected) << buildCommandLine(exe, args);
  }
}

}  // namespace
}  // namespace darvia
