#pragma once
// An installer found next to the program compared with RustDesk's own file of that name: the
// SHA-256 that GitHub publishes for it in RustDesk's release of its version.
#include "acquire/download.h"
#include "acquire/installer_file.h"
#include "acquire/installer_trust.h"

namespace darvia {

// Looks up the release whose tag is the version in the file's name (env.tagUrl, through env.http
// with the download's hosts, caps and checks) and compares the digest published for the asset of
// the same name with the held file's. Unknown, with the reason, when GitHub can't be asked or
// publishes no digest for that name.
DigestCheck releaseDigestCheck(const DownloadEnv& env, InstallerFile& file);

}  // namespace darvia
