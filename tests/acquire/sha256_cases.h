#pragma once
// Known answers for the platform's SHA-256 (acquire/hash.h), run by the native suite against
// OpenSSL and by the suite under Wine against Windows' CNG: one table, both implementations.
// Included by exactly one test file of each program.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/hash.h"

namespace darvia::testing {

struct Sha256Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// FIPS 180-2 appendix B (one block, two blocks, one million 'a'), the 896-bit message of its
// SHA-384/512 examples, and the first entries of NIST CAVP's SHA256ShortMsg.rsp.
inline const std::vector<Sha256Vector>& sha256Vectors() {
  static const std::vector<Sha256Vector> table = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
       "rst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"one million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"CAVP len 8", "\xd3", "28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1"},
      {"CAVP len 16", "\x11\xaf", "5ca7133fa735326081558ac312c620eeca9970d1e70a4b95533d956f072d1f98"},
      {"CAVP len 24", "\xb4\x19\x0e", "dff2e73091f6c05e528896c4c831b9448653dc2ff043528f6769437bc7b975c2"},
      {"CAVP len 32", "\x74\xba\x25\x21", "b16aa56be3880d18cd41e68384cf1ec8c17680c45a02b1575dc1518923ae8b0e"},
  };
  return table;
}

// The table's entry of that name.
inline const Sha256Vector& sha256Vector(std::string_view name) {
  for (const auto& v : sha256Vectors())
    if (v.name == name) return v;
  ADD_FAILURE() << "no known answer named " << name;
  return sha256Vectors().front();
}

// The digest of message fed in pieces whose sizes cycle through `sizes` (0 feeds nothing; at least
// one size is not 0); an empty text after a failed test expectation.
inline std::string sha256InPieces(std::string_view message, std::initializer_list<std::size_t> sizes) {
  auto hash = newSha256();
  EXPECT_TRUE(hash.ok()) << hash.err.message();
  if (!hash.ok()) return "";
  auto size = sizes.begin();
  while (!message.empty()) {
    const std::string_view piece = message.substr(0, *size);
    const Error e = hash.value->update(piece);
    EXPECT_FALSE(e) << e.message();
    if (e) return "";
    message.remove_prefix(piece.size());
    if (++size == sizes.end()) size = sizes.begin();
  }
  auto digest = hash.value->finishHex();
  EXPECT_TRUE(digest.ok()) << digest.err.message();
  return digest.value;
}

TEST(PlatformSha256, KnownAnswersWholeAndInPiecesAcrossBlockBoundaries) {
  for (const auto& v : sha256Vectors()) {
    SCOPED_TRACE(v.name);
    auto whole = sha256Hex(v.message);
    ASSERT_TRUE(whole.ok()) << whole.err.message();
    EXPECT_EQ(whole.value, v.digest);
    // Odd sizes put the joins at every offset within a 64-byte block; empty pieces feed nothing.
    EXPECT_EQ(sha256InPieces(v.message, {997}), v.digest);
    EXPECT_EQ(sha256InPieces(v.message, {1, 63, 0, 64, 65, 7, 128, 3, 4093}), v.digest);
  }
}

TEST(PlatformSha256, PiecesGiveTheSameDigestAsTheWhole) {
  // Lengths around the padding's edges (55, 56, 63, 64 bytes), every byte value, a cut at every
  // position.
  std::string text;
  for (int i = 0; i < 130; ++i) text += static_cast<char>(i * 37 + 11);
  for (std::size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 130u}) {
    const std::string_view message = std::string_view(text).substr(0, len);
    const std::string whole = sha256Hex(message).value;
    ASSERT_EQ(whole.size(), 64u) << len;
    for (std::size_t cut = 0; cut <= len; ++cut) {
      ASSERT_EQ(sha256InPieces(message, {cut, len - cut}), whole) << len << " cut at " << cut;
    }
  }
}

TEST(PlatformSha256, HashesAreIndependentAndSpentOnceFinished) {
  auto first = newSha256();
  auto second = newSha256();
  ASSERT_TRUE(first.ok() && second.ok());
  // Fed alternately, each gives the digest of its own input.
  EXPECT_FALSE(first.value->update(std::string_view("a")));
  EXPECT_FALSE(second.value->update(std::string_view("abcdbcdecdefdefgefghfghighijhijkijklj")));
  EXPECT_FALSE(first.value->update(std::string_view("bc")));
  EXPECT_FALSE(second.value->update(std::string_view("klmklmnlmnomnopnopq")));
  EXPECT_EQ(first.value->finishHex().value, sha256Vector("abc").digest);
  EXPECT_EQ(second.value->finishHex().value, sha256Vector("448 bits").digest);
  // A finished hash takes nothing more and gives no second digest.
  EXPECT_TRUE(first.value->update(std::string_view("abc")));
  EXPECT_FALSE(first.value->finish().ok());
  EXPECT_FALSE(second.value->finishHex().ok());
}

}  // namespace darvia::testing
