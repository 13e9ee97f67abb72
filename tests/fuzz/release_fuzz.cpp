// The latest-release document and the choice of its installer asset: decoding any text either fails
// or gives a release that encodes and decodes back to itself; the chosen asset is the first one
// whose name is an official installer name (checked here without the pattern) and whose address
// begins with the download prefix; a digest gives either nothing or 64 lowercase hex digits taken
// from it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <regex>

#include "acquire/release.h"
#include "core/patterns.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

namespace {

// The installer-name pattern as a regular expression: an independent reference for the program's
// own matcher.
const std::regex& installerReference() {
  static const std::regex reference(R"(^rustdesk-([0-9]+(?:\.[0-9]+)*)-x86_64\.msi$)");
  return reference;
}

const std::string kPrefix = "https://github.com/rustdesk/rustdesk/releases/download/";

// The installer name rule written out by hand: "rustdesk-", a dotted version of ASCII digits,
// "-x86_64.msi", and no longer than a file name can be.
bool installerName(std::string_view name) {
  constexpr std::string_view head = "rustdesk-";
  constexpr std::string_view tail = "-x86_64.msi";
  if (name.size() > 255 || !name.starts_with(head) || !name.ends_with(tail)) return false;
  const std::string_view version = name.substr(head.size(), name.size() - head.size() - tail.size());
  for (const std::string_view piece : fuzz::split(version, '.')) {
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  return true;
}

// What may follow the download prefix, written out independently: no backslash, query, fragment
// or encoded dot, and no "." or ".." path segment.
bool plainRest(std::string_view rest) {
  if (rest.find_first_of("\\?#") != std::string_view::npos) return false;
  std::string lower(rest);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower.find("%2e") != std::string::npos) return false;
  for (const std::string_view segment : fuzz::split(rest, '/')) {
    if (segment == "." || segment == "..") return false;
  }
  return true;
}

bool qualifies(const ghAsset& asset, std::string_view prefix) {
  return installerName(asset.Name) && asset.URL.starts_with(prefix) &&
         plainRest(std::string_view(asset.URL).substr(prefix.size()));
}

std::string encode(const ghRelease& release) {
  nlohmann::json doc = {{"tag_name", release.TagName}, {"assets", nlohmann::json::array()}};
  for (const ghAsset& a : release.Assets) {
    doc["assets"].push_back(
        {{"name", a.Name}, {"browser_download_url", a.URL}, {"size", a.Size}, {"digest", a.Digest}});
  }
  return doc.dump();
}

bool same(const ghRelease& x, const ghRelease& y) {
  if (x.TagName != y.TagName || x.Assets.size() != y.Assets.size()) return false;
  for (std::size_t i = 0; i < x.Assets.size(); ++i) {
    const ghAsset& a = x.Assets[i];
    const ghAsset& b = y.Assets[i];
    if (a.Name != b.Name || a.URL != b.URL || a.Size != b.Size || a.Digest != b.Digest) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = decodeRelease(fuzz::asText(data, size));
  if (!decoded.ok()) {
    FUZZ_CHECK(!decoded.err.message().empty());
    return 0;
  }
  const ghRelease& release = decoded.value;

  const auto again = decodeRelease(encode(release));
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(same(release, again.value));

  for (const std::string_view prefix : {std::string_view(kPrefix), std::string_view("https://")}) {
    const ghAsset* chosen = chooseAsset(release, prefix);
    std::size_t first = release.Assets.size();
    for (std::size_t i = 0; i < release.Assets.size() && first == release.Assets.size(); ++i) {
      if (qualifies(release.Assets[i], prefix)) first = i;
    }
    if (first == release.Assets.size()) {
      FUZZ_CHECK(chosen == nullptr);
    } else {
      FUZZ_CHECK(chosen == &release.Assets[first]);
      FUZZ_CHECK(chosen->URL.starts_with(prefix));
      FUZZ_CHECK(std::regex_match(chosen->Name, installerReference()));
    }
  }

  for (const ghAsset& asset : release.Assets) {
    const std::string hex = sha256OfDigest(asset.Digest);
    if (hex.empty()) continue;
    FUZZ_CHECK(hex.size() == 64);
    FUZZ_CHECK(hex.find_first_not_of("0123456789abcdef") == std::string::npos);
    FUZZ_CHECK(asset.Digest.size() == 71 && asset.Digest.starts_with("sha256:"));
    for (std::size_t i = 0; i < 64; ++i) {
      FUZZ_CHECK(hex[i] == static_cast<char>(std::tolower(static_cast<unsigned char>(asset.Digest[7 + i]))));
    }
  }
  return 0;
}
