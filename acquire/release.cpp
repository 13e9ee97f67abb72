/*
 * Turns the JSON text of a release into a ghRelease and picks from it what a download needs.
 * decodeRelease checks the nesting before it parses, then reads the members one by one and stops
 * at the first error. chooseAsset works on the decoded result and accepts an address only if
 * plainDownloadPath agrees with what follows the prefix. sha256OfDigest brings a published digest
 * to the form used for comparing.
 */
#include "acquire/release.h"

#include "acquire/installer_name.h"
#include "core/format.h"
#include "core/json.h"

namespace darvia {

namespace {

using json = Json;

// Far deeper than any release document; keeps a hostile answer from costing memory per level.
constexpr int kMaxDepth = 1000;

// Counts open brackets in one pass and builds nothing, so it can run ahead of the parser. Brackets
// inside strings don't count, and a backslash skips the character after it, so an escaped quote
// doesn't end the string. 1000 levels pass, the 1001st is refused. Whether the text is valid JSON
// is left to the parser.
bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Reads an optional text member; null counts as absent.
Error readText(const json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) return errorf("il valore di %q non è un testo", key);
  out = it->get<std::string>();
  return {};
}

// Reads an optional signed 64-bit member; null counts as absent. Fractions, exponents and values
// outside the range are refused.
Error readInt64(const json& object, const char* key, std::int64_t& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    out = it->get<std::int64_t>();
    return {};
  }
  // The range is checked before the cast: 9223372036854775807 is taken, while 9223372036854775808
  // falls through to the error instead of turning negative.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(it->get<std::uint64_t>());
    return {};
  }
  return errorf("il valore di %q non è un numero intero a 64 bit", key);
}

Result<ghAsset> decodeAsset(const json& value, std::size_t index) {
  ghAsset asset;
  // A null element becomes an empty asset and not an error, so it still takes a place in the list.
  if (value.is_null()) return asset;
  if (!value.is_object()) return errorf("l'elemento %d di \"assets\" non è un oggetto", index);
  if (Error e = readText(value, "name", asset.Name)) return e;
  if (Error e = readText(value, "browser_download_url", asset.URL)) return e;
  if (Error e = readInt64(value, "size", asset.Size)) return e;
  auto digest = value.find("digest");
  if (digest != value.end() && digest->is_string()) asset.Digest = digest->get<std::string>();
  return asset;
}

}  // namespace

Result<ghRelease> decodeRelease(std::string_view body) {
  if (nestsTooDeep(body)) return Error::msg("il documento JSON è annidato troppo in profondità");
  const json doc = json::parse(body);
  if (doc.is_discarded()) return Error::msg("il testo non è un documento JSON valido");
  ghRelease release;
  if (doc.is_null()) return release;
  if (!doc.is_object()) return Error::msg("il documento JSON non è un oggetto");
  if (Error e = readText(doc, "tag_name", release.TagName)) return e;
  auto assets = doc.find("assets");
  if (assets == doc.end() || assets->is_null()) return release;
  if (!assets->is_array()) return Error::msg("il valore di \"assets\" non è una lista");
  // One malformed element fails the whole release, even if the installer's own entry is sound.
  for (std::size_t i = 0; i < assets->size(); ++i) {
    auto asset = decodeAsset((*assets)[i], i);
    if (!asset.ok()) return asset.err;
    release.Assets.push_back(std::move(asset.value));
  }
  return release;
}

bool plainDownloadPath(std::string_view rest) {
  if (rest.find_first_of("\\?#") != std::string_view::npos) return false;
  // Looks for an encoded dot anywhere, since the segment test below compares only literal dots.
  // Writing i + 2 < size keeps texts shorter than three characters from wrapping round.
  for (std::size_t i = 0; i + 2 < rest.size(); ++i) {
    if (rest[i] == '%' && rest[i + 1] == '2' && (rest[i + 2] == 'e' || rest[i + 2] == 'E')) return false;
  }
  std::size_t start = 0;
  // Takes the path apart at each '/': "a/../b" gives "a", then "..", and is refused. Dots within a
  // longer segment, as in "1.4.9", pass, and so do empty segments.
  for (;;) {
    const std::size_t end = rest.find('/', start);
    const std::string_view segment =
        rest.substr(start, end == std::string_view::npos ? rest.npos : end - start);
    if (segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

const ghAsset* chooseAsset(const ghRelease& release, std::string_view downloadPrefix) {
  for (const ghAsset& asset : release.Assets) {
    if (!installerName(asset.Name) || !asset.URL.starts_with(downloadPrefix)) continue;
    // The prefix was matched just above, so cutting it off stays within the address. An asset with
    // an unsuitable path is passed over and the search goes on. The pointer returned lives only as
    // long as the release's asset list is unchanged.
    if (plainDownloadPath(std::string_view(asset.URL).substr(downloadPrefix.size()))) return &asset;
  }
  return nullptr;
}

std::string sha256OfDigest(std::string_view digest) {
  constexpr std::string_view kPrefix = "sha256:";
  // The exact length, 7 + 64 = 71 characters, is settled here, so the loop only has to check and
  // lowercase each digit.
  if (!digest.starts_with(kPrefix) || digest.size() != kPrefix.size() + 64) return {};
  std::string hex;
  for (char c : digest.substr(kPrefix.size())) {
    if (c >= '0' && c <= '9') {
      hex += c;
    } else if (c >= 'a' && c <= 'f') {
      hex += c;
    } else if (c >= 'A' && c <= 'F') {
      hex += static_cast<char>(c - 'A' + 'a');
    } else {
      return {};
    }
  }
  return hex;
}

}  // namespace darvia
