#include "acquire/release_digest.h"

#include "acquire/installer_name.h"
#include "core/format.h"
#include "core/text.h"

namespace darvia {

namespace {

DigestCheck unknown(Error why) { return {DigestCheck::State::unknown, std::move(why)}; }

}  // namespace

DigestCheck releaseDigestCheck(const DownloadEnv& env, InstallerFile& file) {
  const std::string name(baseName(file.path()));
  std::string version;
  if (!installerName(name, &version))
    return unknown(errorf("%s non è il nome di un installer di RustDesk", name));
  auto release = fetchRelease(env, env.tagUrl + version);
  if (!release.ok()) return unknown(release.err);
  for (const ghAsset& asset : release.value.Assets) {
    if (asset.Name != name) continue;
    const std::string published = sha256OfDigest(asset.Digest);
    if (published.empty()) return unknown(errorf("GitHub non pubblica l'impronta SHA-256 di %s", name));
    auto own = file.sha256Hex();
    if (!own.ok()) return unknown(own.err);
    return {own.value == published ? DigestCheck::State::matches : DigestCheck::State::differs};
  }
  return unknown(errorf("la versione %s di RustDesk su GitHub non ha il file %s", version, name));
}

}  // namespace darvia
