/*
 * Checks how an installer's SHA-256 is compared with the one GitHub publishes for its release. A
 * fake HTTP client maps the tag's URL to a canned answer, mostly built by release and assetJson,
 * and a fake file supplies the name and bytes; releaseDigestCheck turns the two into matches,
 * differs or unknown, with a reason for unknown. Besides the verdict, the parameterised test
 * checks the one request sent and that no response body stays open.
 */
#include "acquire/release_digest.h"

#include <gtest/gtest.h>

#include "acquire/hash.h"
#include "tests/acquire/fake_download.h"

namespace darvia {
namespace {

using testing::FakeAnswer;
using testing::FakeHttpClient;
using testing::FakeInstallerFile;
using State = DigestCheck::State;

const std::string kTag = "https://api.github.com/repos/rustdesk/rustdesk/releases/tags/1.4.2";
const std::string kContent(5000, 'R');
const std::string kName = "rustdesk-1.4.2-x86_64.msi";

// An empty digest leaves the key out altogether, which is how the noDigest case gets an asset
// without one.
std::string assetJson(const std::string& name, const std::string& digest) {
  std::string asset = "{\"name\": \"" + name + "\", \"size\": 5000";
  if (!digest.empty()) asset += ", \"digest\": \"" + digest + "\"";
  return asset + "}";
}

struct DigestCase {
  const char* name;
  FakeAnswer answer;
  State state;
  std::string why;  // unknown: the reason's text
};
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

FakeAnswer release(const std::vector<std::string>& assets) {
  std::string json = "{\"tag_name\": \"1.4.2\", \"assets\": [";
  for (std::size_t i = 0; i < assets.size(); ++i) json += (i ? ", " : "") + assets[i];
  FakeAnswer a;
  a.chunks = {json + "]}"};
  return a;
}

class ReleaseDigest : public ::testing::TestWithParam<DigestCase> {};

// The release of the version in the file's name is asked for by its tag, with the API's headers;
// only the asset of the very same name decides.
TEST_P(ReleaseDigest, ComparesTheFileWithTheReleasesAssetOfItsName) {
  const DigestCase& c = GetParam();
  FakeHttpClient http;
  http.answers[kTag] = c.answer;
  FakeInstallerFile file("C:\\ProgramData\\Darvia\\darvia-rustdesk-1\\" + kName, "", kContent);
  const DigestCheck got = releaseDigestCheck(http, file);
  EXPECT_EQ(got.state, c.state);
  EXPECT_EQ(got.why.message(), c.why);
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, kTag);
  EXPECT_EQ(http.requests[0].headers,
            (HttpHeaders{{"User-Agent", "Darvia-Assistenza"}, {"Accept", "application/vnd.github+json"}}));
  EXPECT_EQ(http.openBodies, 0);
}

// Computed from kContent while the program starts, so kContent must stay defined above it in this
// file.
const std::string kOwn = "sha256:" + sha256Hex(kContent).value;
// Well formed, with 64 hex digits, but not the digest of kContent: under the file's own name it
// has to give differs, not unknown.
const std::string kOther = "sha256:" + std::string(64, 'a');

// substr(7) drops the seven characters of the sha256: prefix, so sameInCapitals departs from a
// good digest in its prefix alone; that is enough to make the outcome unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseDigest,
    ::testing::Values(
        DigestCase{"same", release({assetJson("rustdesk-1.4.2-x86_64.exe", kOther), assetJson(kName, kOwn)}),
                   State::matches, ""},
        DigestCase{"sameInCapitals", release({assetJson(kName, "SHA256:" + kOwn.substr(7))}), State::unknown,
                   "GitHub non pubblica l'impronta SHA-256 di " + kName},
        DigestCase{"other", release({assetJson(kName, kOther)}), State::differs, ""},
        DigestCase{"onlyAnotherFileHasIt", release({assetJson("rustdesk-1.4.2-x86_64.exe", kOwn)}),
                   State::unknown, "GitHub non pubblica l'impronta SHA-256 di " + kName},
        DigestCase{"noDigest", release({assetJson(kName, "")}), State::unknown,
                   "GitHub non pubblica l'impronta SHA-256 di " + kName},
        DigestCase{"noSuchRelease", FakeAnswer{{}, 404, "Not Found", {"{}"}, {}}, State::unknown,
                   "GitHub ha risposto 404 Not Found"},
        DigestCase{"noNetwork", FakeAnswer{Error::msg("nessuna rete"), 0, "", {}, {}}, State::unknown,
                   "non riesco a contattare GitHub: nessuna rete"}),
    [](const auto& info) { return std::string(info.param.name); });

// setup.exe carries no version, so there is no tag to ask for: the answer is unknown without a
// request.
TEST(ReleaseDigestName, FileOfAnotherNameIsNotLookedUp) {
  FakeHttpClient http;
  FakeInstallerFile file("C:\\x\\setup.exe", "", kContent);
  EXPECT_EQ(releaseDigestCheck(http, file).state, State::unknown);
  EXPECT_TRUE(http.requests.empty());
}

}  // namespace
}  // namespace darvia
