/*
 * Takes the version from the file's name, fetches that version's release, and compares the digest
 * published under the same name with the file's own; each step that fails ends in unknown with its
 * reason, never in differs.
 */
#include "acquire/release_digest.h"

#include "acquire/installer_name.h"
#include "core/format.h"
#include "core/text.h"

namespace darvia {

namespace {

DigestCheck unknown(Error why) { return {DigestCheck::State::unknown, std::move(why)}; }

}  // namespace

DigestCheck releaseDigestCheck(HttpClient& http, InstallerFile& file, std::string_view tagUrl) {
  const std::string name(baseName(file.path()));
  std::string version;
  if (!installerName(name, &version)) return unknown(Error::msg("nome di file non ufficiale"));
  auto release = fetchRelease(http, std::string(tagUrl) + version);
  if (!release.ok()) return unknown(release.err);
  std::string published;
  for (const ghAsset& asset : release.value.Assets) {
    if (asset.Name == name) published = sha256OfDigest(asset.Digest);
  }
  if (published.empty()) return unknown(errorf("GitHub non pubblica l'impronta SHA-256 di %s", name));
  // The file's own digest is asked for last, once there is a published one to compare it with.
  auto own = file.sha256Hex();
  if (!own.ok()) return unknown(own.err);
  return {own.value == published ? DigestCheck::State::matches : DigestCheck::State::differs};
}

}  // namespace darvia
