/*
 * Checks the Sha256 class first against published digests, then against itself, since input split
 * over several update calls must give the same digest as input fed at once.
 */
#include "acquire/sha256.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

std::string sha256(std::string_view text) {
  Sha256 h;
  h.update(text);
  return h.finishHex();
}

TEST(Sha256, FipsVectors) {
  EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
                   "mnopqrsmnopqrs"
                   "tnopqrstu"),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  Sha256 million;
  const std::string chunk(997, 'a');  // odd pieces cross every block boundary position
  std::size_t fed = 0;
  // Stops after 1003 pieces, 999991 bytes, because another 997 would pass the million; the update
  // below adds the last 9.
  for (; fed + chunk.size() <= 1000000; fed += chunk.size()) million.update(chunk);
  million.update(std::string(1000000 - fed, 'a'));
  EXPECT_EQ(million.finishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  // Lengths around the padding edges (55, 56, 63, 64 bytes) and a split at every position.
  std::string text;
  for (int i = 0; i < 130; ++i) text += static_cast<char>(i * 37 + 11);
  // Padding adds one byte and an 8-byte length: 55 bytes still fit one 64-byte block, 56 need a
  // second. 119 and 120 repeat that edge one block later.
  for (std::size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 130u}) {
    const std::string whole = sha256(text.substr(0, len));
    // Cuts at 0 and len make one of the two updates empty, which must leave the digest unchanged.
    for (std::size_t cut = 0; cut <= len; ++cut) {
      Sha256 h;
      h.update(std::string_view(text).substr(0, cut));
      h.update(std::string_view(text).substr(cut, len - cut));
      ASSERT_EQ(h.finishHex(), whole) << len << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace darvia
