/*
 * Checks genPassword by controlling the bytes it draws. SeededRandom supplies a long repeatable
 * stream for testing the properties of many passwords, while ScriptedRandom plays back chosen
 * bytes and counts the draws, which shows when a byte is rejected, when a whole password is
 * discarded and when drawing stops.
 */
#include "rustdesk/password.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace darvia {
namespace {

// 24 capitals, 24 small letters and 8 digits make 56 characters, so valid indexes run from 0 to
// 55. The order matters, since indexesOf turns positions into scripted bytes.
const std::string kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";

// Hands out the scripted bytes one by one, then fails.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::deque<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  Error fill(std::span<unsigned char> out) override {
    for (unsigned char& b : out) {
      // Counted before the check for an empty script, so the failing draw is included.
      ++drawn;
      if (bytes_.empty()) return Error::msg("generatore esaurito");
      b = bytes_.front();
      bytes_.pop_front();
    }
    return {};
  }
  int drawn = 0;

 private:
  std::deque<unsigned char> bytes_;
};

class SeededRandom : public RandomSource {
 public:
  Error fill(std::span<unsigned char> out) override {
    for (unsigned char& b : out) b = static_cast<unsigned char>(rng_());
    return {};
  }

 private:
  std::mt19937 rng_{7};
};

// The inverse of picking by index: A becomes 0 and 9 becomes 55. Every character must be in
// kAlphabet.
std::deque<unsigned char> indexesOf(const std::string& password) {
  std::deque<unsigned char> out;
  for (char c : password) out.push_back(static_cast<unsigned char>(kAlphabet.find(c)));
  return out;
}

TEST(GenPassword, EveryPasswordHasTwentyAlphabetCharactersAndAllClasses) {
  SeededRandom random;
  for (int i = 0; i < 2000; ++i) {
    const Result<std::string> pw = genPassword(random);
    ASSERT_FALSE(pw.err);
    ASSERT_EQ(pw.value.size(), 20u);
    EXPECT_EQ(pw.value.find_first_not_of(kAlphabet), std::string::npos) << pw.value;
    // Checked apart from kAlphabet, so adding a look-alike character to that constant would still
    // fail here.
    EXPECT_EQ(pw.value.find_first_of("IOlo01"), std::string::npos) << pw.value;
    EXPECT_NE(pw.value.find_first_of("ABCDEFGHJKLMNPQRSTUVWXYZ"), std::string::npos) << pw.value;
    EXPECT_NE(pw.value.find_first_of("abcdefghijkmnpqrstuvwxyz"), std::string::npos) << pw.value;
    EXPECT_NE(pw.value.find_first_of("23456789"), std::string::npos) << pw.value;
  }
}

TEST(GenPassword, DrawsAbove55AreRedrawnAndAPasswordLackingAClassIsDrawnAnew) {
  // First password: twenty letters, no digit (with two rejected draws among them) → thrown away
  // whole. The second one is taken exactly as drawn, nothing of the first kept.
  std::deque<unsigned char> bytes = indexesOf("ABCDEFGHJKabcdefghij");
  bytes.insert(bytes.begin() + 3, 56);
  bytes.insert(bytes.begin() + 10, 63);
  const std::string second = "zzzzzzzzzzzzzzzzzzZ9";
  for (unsigned char b : indexesOf(second)) bytes.push_back(b);
  // This rejected byte sits just before the last one, so the redraw also happens at the final
  // position.
  bytes.insert(bytes.end() - 1, 60);
  ScriptedRandom random(bytes);
  const Result<std::string> pw = genPassword(random);
  EXPECT_FALSE(pw.err);
  EXPECT_EQ(pw.value, second);
  // 20 + 2 rejected for the first password, 20 + 1 rejected for the second: 43 draws, none beyond
  // the last character needed.
  EXPECT_EQ(random.drawn, 43);
}

TEST(GenPassword, FailingSourceStopsAtOnce) {
  ScriptedRandom early(indexesOf("Ab3D"));
  Result<std::string> pw = genPassword(early);
  EXPECT_EQ(pw.err.message(), "generatore esaurito");
  EXPECT_EQ(pw.value, "");
  // Four bytes succeed and the fifth draw fails; the four characters already drawn are not
  // returned.
  EXPECT_EQ(early.drawn, 5);

  // Twenty capitals lack the other two classes, so a second password is begun and fails after
  // three characters: 20 + 3 + 1 = 24 draws.
  ScriptedRandom duringRedraw(
      indexesOf("ABCDEFGHJKLMNPQRSTUV"
                "Ab3"));
  pw = genPassword(duringRedraw);
  EXPECT_EQ(pw.err.message(), "generatore esaurito");
  EXPECT_EQ(pw.value, "");
  EXPECT_EQ(duringRedraw.drawn, 24);
}

}  // namespace
}  // namespace darvia
