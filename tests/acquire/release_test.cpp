/*
 * Checks the path from GitHub's release JSON to the one installer worth downloading. decodeRelease
 * turns the text into a ghRelease or an error, chooseAsset returns a pointer to the first asset
 * whose name and URL both qualify, plainDownloadPath judges the part of the URL after the prefix,
 * and sha256OfDigest extracts the published hash. Much of the input is hostile on purpose: wrong
 * types, deep nesting, huge names, paths that climb out of the prefix.
 */
#include "acquire/release.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

// The final slash matters: without it a URL ending in releases/download would have the prefix as
// well.
const std::string kPrefix = "https://github.com/rustdesk/rustdesk/releases/download/";

// Keys outside the listed ones may hold anything, as the numeric name and nested author do here.
// Among the listed ones null counts as absent, and a digest of the wrong type is dropped where a
// wrong-typed name, URL or size would fail the decoding.
TEST(DecodeRelease, ReadsTheListedKeysAndIgnoresTheRest) {
  auto r = decodeRelease(R"({
    "tag_name": "1.4.2", "name": 5, "draft": false, "author": {"login": [1, {"x": null}]},
    "assets": [
      {"name": "rustdesk-1.4.2-x86_64.msi", "browser_download_url": "https://github.com/a", "size": 23456789,
       "digest": "sha256:AB", "uploader": {"id": 1}, "extra": [[[]]]},
      {"name": "rustdesk-1.4.2-x86_64.exe"},
      {"name": null, "browser_download_url": null, "size": null, "digest": 7},
      null
    ]})");
  ASSERT_TRUE(r.ok()) << r.err.message();
  EXPECT_EQ(r.value.TagName, "1.4.2");
  // The null element counts as an asset with default values, giving four instead of three.
  ASSERT_EQ(r.value.Assets.size(), 4u);
  EXPECT_EQ(r.value.Assets[0].Name, "rustdesk-1.4.2-x86_64.msi");
  EXPECT_EQ(r.value.Assets[0].URL, "https://github.com/a");
  EXPECT_EQ(r.value.Assets[0].Size, 23456789);
  EXPECT_EQ(r.value.Assets[0].Digest, "sha256:AB");
  EXPECT_EQ(r.value.Assets[1].Size, 0);
  EXPECT_EQ(r.value.Assets[1].URL, "");
  EXPECT_EQ(r.value.Assets[2].Name, "");
  EXPECT_EQ(r.value.Assets[2].Digest, "");  // a digest of another type is no digest
}

TEST(DecodeRelease, EmptyAndAbsentAreFine) {
  for (const char* body : {"{}", "null", " {\"assets\": []} \n", "{\"assets\": null, \"tag_name\": null}"}) {
    auto r = decodeRelease(body);
    ASSERT_TRUE(r.ok()) << body << ": " << r.err.message();
    EXPECT_TRUE(r.value.Assets.empty());
    EXPECT_EQ(r.value.TagName, "");
  }
  auto big = decodeRelease(R"({"assets": [{"size": 9223372036854775807}, {"size": -1}]})");
  ASSERT_TRUE(big.ok());
  // The 64-bit limit itself must decode; one more, 9223372036854775808, is among the refused
  // bodies below. A negative size passes through decoding unchanged.
  EXPECT_EQ(big.value.Assets[0].Size, INT64_MAX);
  EXPECT_EQ(big.value.Assets[1].Size, -1);
}

// A size must be written as an integer: 1e3 is refused although it equals 1000. Trailing content,
// such as a second object, spoils the whole body even though the first object would decode alone.
TEST(DecodeRelease, WrongTypesAndNonJsonAreRefused) {
  const char* bodies[] = {
      "",
      "not json",
      "{\"tag_name\": \"x\"",
      "{} {}",
      "{}x",
      "[]",
      "\"text\"",
      "42",
      "{\"tag_name\": 1}",
      "{\"tag_name\": {}}",
      "{\"assets\": {}}",
      "{\"assets\": \"rustdesk-1.4.2-x86_64.msi\"}",
      "{\"assets\": [1]}",
      "{\"assets\": [\"x\"]}",
      "{\"assets\": [[]]}",
      "{\"assets\": [{\"name\": 1}]}",
      "{\"assets\": [{\"name\": [\"rustdesk-1.4.2-x86_64.msi\"]}]}",
      "{\"assets\": [{\"browser_download_url\": true}]}",
      "{\"assets\": [{\"size\": \"12\"}]}",
      "{\"assets\": [{\"size\": 1.5}]}",
      "{\"assets\": [{\"size\": 1e3}]}",
      "{\"assets\": [{\"size\": 9223372036854775808}]}",
      "{\"assets\": [{\"size\": -9223372036854775809}]}",
      "{\"assets\": [{\"size\": 18446744073709551616}]}",
      "{\"assets\": [{\"name\": \"\xff\"}]}",  // not UTF-8
  };
  for (const char* body : bodies) {
    auto r = decodeRelease(body);
    EXPECT_FALSE(r.ok()) << body;
    EXPECT_FALSE(r.err.message().empty());
  }
}

TEST(DecodeRelease, HostileShapesEndInAnErrorOrAValue) {
  // Brackets nested 200000 deep are well-formed JSON, so a parser that recurses per level could
  // exhaust the stack without meeting a syntax error.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(decodeRelease(deep).ok());
  EXPECT_FALSE(decodeRelease("{\"x\": " + deep + "}").ok());
  EXPECT_FALSE(decodeRelease(std::string(3000000, '{')).ok());
  // Brackets inside texts are not nesting.
  const std::string brackets =
      "{\"x\": \"" + std::string(5000, '[') + "\\\"" + std::string(5000, '{') + "\"}";
  // The escaped quote in the middle must not end the text; otherwise the 5000 braces after it
  // would count as nesting.
  EXPECT_TRUE(decodeRelease(brackets).ok());
  const std::string hugeName(1 << 20, 'a');
  auto r = decodeRelease("{\"assets\": [{\"name\": \"" + hugeName + "\"}]}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.Assets[0].Name.size(), hugeName.size());
}

ghRelease withAssets(std::vector<ghAsset> assets) {
  ghRelease r;
  r.Assets = std::move(assets);
  return r;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Name and URL must both qualify. In the mixed case all five URLs are good, yet capitals, aarch64,
// .exe and sciter rule out the first four, leaving index 4.
TEST(ChooseAsset, FirstInstallerNameWithTheDownloadPrefix) {
  const std::string good = kPrefix + "1.4.2/rustdesk-1.4.2-x86_64.msi";
  const struct {
    std::vector<ghAsset> assets;
    int chosen;  // index, -1 for none
  } cases[] = {
      {{}, -1},
      {{{"rustdesk-1.4.2-x86_64.msi", good, 10, ""}}, 0},
      // another host first, then the right one
      {{{"rustdesk-1.4.2-x86_64.msi", "https://evil.example/rustdesk/rustdesk/releases/download/x", 1, ""},
        {"rustdesk-1.4.2-x86_64.msi", good, 2, ""}},
       1},
      {{{"rustdesk-1.0-x86_64.msi", "https://evil.example/rustdesk-1.0-x86_64.msi", 1, ""}}, -1},
      {{{"rustdesk-1.4.2-x86_64.msi", "http://github.com/rustdesk/rustdesk/releases/download/x", 1, ""}}, -1},
      {{{"rustdesk-1.4.2-x86_64.msi", "https://github.com/rustdesk/rustdesk/releases/download", 1, ""}}, -1},
      {{{"rustdesk-1.4.2-x86_64.msi", "https://github.com.evil.example/rustdesk/rustdesk/releases/download/",
         1, ""}},
       -1},
      {{{"rustdesk-1.4.2-x86_64.msi", "https://GITHUB.com/rustdesk/rustdesk/releases/download/x", 1, ""}},
       -1},
      {{{"rustdesk-1.4.2-x86_64.msi", "", 1, ""}}, -1},
      {{{"RustDesk-1.4.2-x86_64.msi", good, 1, ""},
        {"rustdesk-1.4.2-aarch64.exe", good, 1, ""},
        {"rustdesk-1.4.2-x86_64.exe", good, 1, ""},
        {"rustdesk-1.4.2-x86-sciter.exe", good, 1, ""},
        {"rustdesk-1.4.2-x86_64.msi", good, 1, ""}},
       4},
      // the prefix alone is enough, the first qualifying one wins
      {{{"rustdesk-1.4.1-x86_64.msi", kPrefix, 1, ""}, {"rustdesk-1.4.2-x86_64.msi", good, 1, ""}}, 0},
      // names longer than a file name can be are passed over without trying the pattern on them
      // (a 100 000-character version overflowed the matcher's stack)
      {{{"rustdesk-" + repeat("1.", 50000) + "1-x86_64.msi", good, 1, ""},
        {"rustdesk-" + repeat("1", 235) + "-x86_64.msi", good, 1, ""}},
       1},
      {{{"rustdesk-" + repeat("1", 236) + "-x86_64.msi", good, 1, ""}}, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ghRelease r = withAssets(cases[i].assets);
    const ghAsset* a = chooseAsset(r, kPrefix);
    if (cases[i].chosen < 0) {
      EXPECT_EQ(a, nullptr) << "case " << i;
    } else {
      // Compares addresses, not contents: the result points into r.Assets, so r has to outlive it.
      EXPECT_EQ(a, &r.Assets[static_cast<std::size_t>(cases[i].chosen)]) << "case " << i;
    }
  }
  EXPECT_EQ(kPrefix.size(), 55u);
}

// What follows the prefix must stay below it, however a server or a proxy would read it.
TEST(PlainDownloadPath, DotSegmentsBackslashesEncodedDotsQueriesAndFragmentsAreRefused) {
  // Dots make a segment when a whole part between slashes is one or two of them, so a name with
  // two dots inside passes. An empty rest is plain too, which fits the bare prefix qualifying in
  // chooseAsset.
  const struct {
    const char* rest;
    bool plain;
  } cases[] = {
      {"1.4.2/rustdesk-1.4.2-x86_64.msi", true},
      {"", true},
      {"v1.4.2/rustdesk-1.4.2-x86_64.msi", true},
      {"1.4.2/rustdesk-1.4.2..x86_64.msi", true},  // dots inside a name are no segment
      {"../../evil/releases/download/x/rustdesk-1.4.2-x86_64.msi", false},
      {"1.4.2/../../../../evil/rustdesk-1.4.2-x86_64.msi", false},
      {"./rustdesk-1.4.2-x86_64.msi", false},
      {"1.4.2/.", false},
      {"1.4.2/..", false},
      {"1.4.2\\..\\..\\evil\\rustdesk-1.4.2-x86_64.msi", false},
      {"%2e%2e/%2e%2e/evil/rustdesk-1.4.2-x86_64.msi", false},
      {"%2E%2E/evil/rustdesk-1.4.2-x86_64.msi", false},
      {"1.4.2/rustdesk-1.4.2-x86_64.msi?x=1", false},
      {"1.4.2/rustdesk-1.4.2-x86_64.msi#frag", false},
      {"1.4.2/rustdesk-1.4.2-x86_64.msi?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plainDownloadPath(c.rest), c.plain) << c.rest;
  const ghRelease r =
      withAssets({{"rustdesk-1.4.2-x86_64.msi", kPrefix + "../../evil/x.exe", 1, ""},
                  {"rustdesk-1.4.2-x86_64.msi", kPrefix + "1.4.2/rustdesk-1.4.2-x86_64.msi", 1, ""}});
  // The first asset has a valid name and starts with the prefix, so it is the check of the rest
  // that turns it away.
  EXPECT_EQ(chooseAsset(r, kPrefix), &r.Assets[1]);
}

// libstdc++'s regular expressions recurse once per character: a name of megabytes would exhaust
// the stack before the pattern could refuse it. Names longer than 255 bytes never reach it.
TEST(ChooseAsset, OverlongNamesAreRefusedBeforeThePattern) {
  const std::string good = kPrefix + "1.4.2/rustdesk-1.4.2-x86_64.msi";
  // The fixed parts take 9 and 11 characters, so 235 digits give exactly 255 and 236 give 256, one
  // over the limit.
  const auto named = [](std::size_t digits) {
    return "rustdesk-" + std::string(digits, '1') + "-x86_64.msi";
  };
  EXPECT_EQ(named(235).size(), 255u);
  // The three assets share one good URL and differ in digit count, so length alone decides.
  const ghRelease r =
      withAssets({{named(4u << 20), good, 1, ""}, {named(236), good, 1, ""}, {named(235), good, 1, ""}});
  EXPECT_EQ(chooseAsset(r, kPrefix), &r.Assets[2]);
}

TEST(Sha256OfDigest, OnlyTheWellFormedSha256Form) {
  const std::string hex(64, 'a');
  EXPECT_EQ(sha256OfDigest("sha256:" + hex), hex);
  // Capitals in the digits are accepted and come back in lower case, while capitals in the prefix
  // are refused below.
  EXPECT_EQ(sha256OfDigest("sha256:" + std::string(64, 'F')), std::string(64, 'f'));
  // The last two have the full 71 characters, 7 for the prefix and 64 more: a length check alone
  // would let them through.
  for (const std::string& bad : std::vector<std::string>{
           "", "sha256:", "sha256:" + hex.substr(1), "sha256:" + hex + "0", "SHA256:" + hex, "sha512:" + hex,
           hex, "sha256:" + hex.substr(1) + "g", " sha256:" + hex.substr(1)}) {
    EXPECT_EQ(sha256OfDigest(bad), "") << bad;
  }
}

}  // namespace
}  // namespace darvia
