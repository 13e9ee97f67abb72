#include "core/patterns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>

namespace darvia {
namespace {

// The patterns as regular expressions: the reference the hand-written matchers must agree with.
const std::regex kInstallerReference(R"(^rustdesk-([0-9]+(?:\.[0-9]+)*)-x86_64\.msi$)");
const std::regex kIdReference(R"(^(?:[0-9]{6,12}|[a-zA-Z][A-Za-z0-9_-]{5,15})$)");

// Both sides must agree on whether the text matches, and for installer names also on the version
// taken out of it. The ASSERT comes before *version is read, as an empty optional must not be
// dereferenced; it leaves only this helper, not the calling test.
void expectSameAsReference(const std::string& text) {
  std::smatch m;
  const bool installer = std::regex_match(text, m, kInstallerReference);
  const auto version = installerPattern.match(text);
  ASSERT_EQ(installer, version.has_value()) << '"' << text << '"';
  if (installer) {
    EXPECT_EQ(m[1].str(), std::string(*version)) << text;
  }
  EXPECT_EQ(std::regex_match(text, kIdReference), idPattern.match(text)) << '"' << text << '"';
}

TEST(Patterns, InstallerNames) {
  struct Case {
    const char* name;
    const char* version;  // nullptr: not an installer name
  };
  const Case cases[] = {
      {"rustdesk-1.4.1-x86_64.msi", "1.4.1"},
      {"rustdesk-10-x86_64.msi", "10"},
      {"rustdesk-1.2.3.4.5-x86_64.msi", "1.2.3.4.5"},
      {"rustdesk-1.4.1-x86_64.msi.part", nullptr},
      {"rustdesk--x86_64.msi", nullptr},
      {"rustdesk-1..4-x86_64.msi", nullptr},
      {"rustdesk-.1-x86_64.msi", nullptr},
      {"rustdesk-1.-x86_64.msi", nullptr},
      {"rustdesk-1.4.1-x86_64.MSI", nullptr},
      {"RustDesk-1.4.1-x86_64.msi", nullptr},
      {"rustdesk-1.4.1-aarch64.msi", nullptr},
      {"rustdesk-1.4.1-x86_64-sciter.msi", nullptr},
      {"rustdesk-1.4.1-x86_64.exe", nullptr},  // the wrapper that unpacks into the user's own folder
      {"rustdesk-x86_64.msi", nullptr},
      {"rustdesk-1.4.1 -x86_64.msi", nullptr},
      {"rustdesk-\xd9\xa1-x86_64.msi", nullptr},  // an Arabic-Indic digit one
      {"xrustdesk-1.4.1-x86_64.msi", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto version = installerPattern.match(c.name);
    if (c.version == nullptr) {
      EXPECT_FALSE(version.has_value()) << c.name;
    } else {
      ASSERT_TRUE(version.has_value()) << c.name;
      EXPECT_EQ(*version, c.version);
    }
    expectSameAsReference(c.name);
  }
}

TEST(Patterns, Ids) {
  const std::pair<const char*, bool> cases[] = {
      {"123456", true},
      {"123456789012", true},
      {"12345", false},
      {"1234567890123", false},
      {"12345 6", false},
      {"123456\n", false},
      {"", false},
      {"12345a", false},
      {"Ufficio-PC7", true},
      {"a_b-c1", true},
      {"abcdefghijklmnop", true},
      {"abcdefghijklmnopq", false},
      {"abcde", false},
      {"1abcdef", false},
      {"-abcdef", false},
      {"abc def", false},
      {"abc.def", false},
      {"\xd9\xa1"
       "23456",
       false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(idPattern.match(text), valid) << text;
    expectSameAsReference(text);
  }
}

// RustDesk's \w is Unicode's, and its bounds count characters, not bytes.
TEST(Patterns, CustomIDsAreUnicode) {
  const std::pair<const char*, bool> cases[] = {
      {"Contabilit\xc3\xa0"
       "1",
       true},  // "Contabilità1"
      {"ab\xc3\xa9"
       "def",
       true},  // "abédef"
      {"Stra\xc3\x9f"
       "e_PC",
       true},                                        // "Straße_PC"
      {"Ufficio\xe5\x8c\x97\xe4\xba\xac", true},     // CJK letters
      {"Pc\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", true},  // Arabic-Indic digits after the letter
      {"a\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3"
       "\xa0\xc3\xa0\xc3\xa0",
       true},  // 16 characters, 31 bytes
      {"a\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3\xa0\xc3"
       "\xa0\xc3\xa0\xc3\xa0\xc3\xa0",
       false},  // 17
      {"\xc3\xa0"
       "bcdef",
       false},  // the first must be an ASCII letter
      {"abc\xc2\xa0"
       "def",
       false},  // no-break space
      {"abc\xe2\x80\x94"
       "def",
       false},  // em dash
      {"abc\xc3\x97"
       "def",
       false},  // multiplication sign
      {"abc\xc2\xb2"
       "def",
       false},  // superscript two: a number, no digit
      {"abc\xe3\x80\x80"
       "def",
       false},  // ideographic space
      {"abc\xc3"
       "def",
       false},  // invalid UTF-8
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(idPattern.match(text), valid) << text;
}

// Random names built from the pieces that matter agree with the regular expressions.
TEST(Patterns, AgreeWithTheRegularExpressionsOnRandomNames) {
  std::mt19937 random(20261216);
  const std::string pieces[] = {"rustdesk-", "-x86_64.msi", "1", "42", ".", "-", "x", "0", ".exe", "_", "Ab"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    expectSameAsReference(text);
    if (HasFatalFailure()) return;
  }
}

// Set by a process about to end. The check below then runs after the program's static objects have
// been destroyed, which is where a task still running when the program ends may be.
bool checkAtTheVeryEnd = false;

bool patternsAnswerRight() {
  return idPattern.match("123456789") && !idPattern.match("12345") &&
         installerPattern.match("rustdesk-1.4.1-x86_64.msi") &&
         !installerPattern.match("rustdesk-1.4.1-x86_64.msi.part");
}

// Runs during process exit. _exit ends the process at once with status 3, replacing the 0 given to
// std::exit, and that status is how the failure gets out.
__attribute__((destructor)) void atTheVeryEnd() {
  if (checkAtTheVeryEnd && !patternsAnswerRight()) _exit(3);
}

TEST(Patterns, StayUsableUntilTheProgramHasEnded) {
  EXPECT_TRUE(patternsAnswerRight());
  // The block runs in a child process, so the flag stays false in the test program itself and its
  // own exit is not checked.
  EXPECT_EXIT(
      {
        checkAtTheVeryEnd = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace darvia
