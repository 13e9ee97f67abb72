/*
 * Checks how quotedName() turns an untrusted name into one quoted line for display. Runs of blanks
 * and line breaks become a single space, those at the ends go, and control and invisible
 * characters are dropped. Broken UTF-8 shows as U+FFFD, and a name longer than 64 characters is
 * cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/display_name.h"

namespace darvia {
namespace {

// std::string(n, c) repeats a single byte, while "è" takes two in UTF-8.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct NameCase {
  const char* name;
  std::string raw;
  std::string shown;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class QuotedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(QuotedName, StandsOnOneLineWithNothingHidden) {
  EXPECT_EQ(quotedName(GetParam().raw), GetParam().shown);
}

// The limit applies to characters left after cleaning, not to bytes: 64 stay whole, while 65
// become 63 plus an ellipsis. In "cutAtABlank" the two blanks first shrink to one, giving 66
// characters; the cut at 63 ends on that blank, which is dropped too, leaving 62. "controls"
// passes its length, 19 bytes, because the NUL inside would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Names, QuotedName,
    ::testing::Values(
        NameCase{"plain", "Purslane Ltd", "\"Purslane Ltd\""},
        NameCase{"accented", "Società Rossi S.r.l.", "\"Società Rossi S.r.l.\""},
        NameCase{"empty", "", "\"\""},
        // A self-made certificate's name may bring its own lines into the question.
        NameCase{"lineBreaks", "Purslane Ltd\r\n\r\nFirmato da: Microsoft Corporation",
                 "\"Purslane Ltd Firmato da: Microsoft Corporation\""},
        NameCase{"unicodeLines", "A\u2028B\u2029C\u0085D", "\"A B C D\""},
        NameCase{"tabsAndBlanksAtTheEnds", "\t  Purslane \t Ltd \v", "\"Purslane Ltd\""},
        NameCase{"controls", std::string("Purs\0lane\x1b[2J\x7f\u0090Ltd", 19), "\"Purslane[2JLtd\""},
        // Right-to-left override: "Microsoft" would show as "tfosorciM"-like reordered text.
        NameCase{"directionOverride", "\u202Etfosorcim\u202C Corporation", "\"tfosorcim Corporation\""},
        NameCase{"directionMarksAndIsolates", "\u200EA\u200F\u061C\u2066B\u2069", "\"AB\""},
        NameCase{"zeroWidth", "Mi\u200Bcro\u200Csoft\u200D\u2060\uFEFF", "\"Microsoft\""},
        NameCase{"softHyphenAndTags", "Micro\u00ADsoft\U000E0041\U000E007F", "\"Microsoft\""},
        NameCase{"invalidBytes",
                 "Purs\xff"
                 "lane\xe2\x82",
                 "\"Purs\uFFFDlane\uFFFD\""},
        NameCase{"exactlyAtTheLimit", std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
        NameCase{"pastTheLimit", std::string(65, 'x'), "\"" + std::string(63, 'x') + "\u2026\""},
        NameCase{"cutAtABlank", std::string(62, 'x') + "  yyy", "\"" + std::string(62, 'x') + "\u2026\""},
        NameCase{"longHiddenTailIsNotCounted", "Ltd" + std::string(200, '\x01'), "\"Ltd\""},
        NameCase{"charactersNotBytes", repeat("\u00e8", 64), "\"" + repeat("\u00e8", 64) + "\""},
        NameCase{"charactersNotBytesPastTheLimit", repeat("\u00e8", 65),
                 "\"" + repeat("\u00e8", 63) + "\u2026\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia
