#pragma once
// An installer found next to the program compared with RustDesk's own file of that name: the
// SHA-256 that GitHub publishes for it in RustDesk's release of its version.
#include "acquire/download.h"
#include "acquire/installer_file.h"
#include "acquire/installer_trust.h"

namespace darvia {

// A release by its tag (RustDesk's tags are the bare version: 1.4.9) is this and the tag.
inline constexpr std::string_view kReleaseTagUrl =
    "https://api.github.com/repos/rustdesk/rustdesk/releases/tags/";

// Looks up the release whose tag is the version in the file's name (tagUrl and the version, through
// the download's client: its hosts, caps and checks) and compares the digest published for the
// asset of the same name with the held file's. Unknown, with the reason, when GitHub can't be asked
// or publishes no digest for that name.
DigestCheck releaseDigestCheck(HttpClient& http, InstallerFile& file,
                               std::string_view tagUrl = kReleaseTagUrl);

}  // namespace darvia
