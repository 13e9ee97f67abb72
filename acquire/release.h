#pragma once
// The part of GitHub's latest-release document that is read, and the choice of the installer asset.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace darvia {

struct ghAsset {
  std::string Name;       // "name"
  std::string URL;        // "browser_download_url"
  std::int64_t Size = 0;  // "size"
  // "digest" ("sha256:" and 64 hex digits) when GitHub publishes one; a value of another type is
  // treated as absent, since nothing else depends on it.
  std::string Digest;
};

struct ghRelease {
  std::string TagName;          // "tag_name"
  std::vector<ghAsset> Assets;  // "assets"
};

// Decodes the body as exactly one JSON value. Keys not listed above are ignored, an absent key (or
// null) leaves its field empty or 0; a listed key holding a value of another type, or a body that
// is not one JSON value, is an error (an Italian cause, wrapped by the caller).
Result<ghRelease> decodeRelease(std::string_view body);

// The first asset, in document order, whose name is an official 64-bit Windows installer name
// (installerName: at most 255 bytes) and whose download address begins with downloadPrefix and
// continues with a plain path (plainDownloadPath); null when none qualifies.
const ghAsset* chooseAsset(const ghRelease& release, std::string_view downloadPrefix);

// True for the part of a download address after the expected prefix when it is a plain path: no
// "." or ".." segment, no backslash, no "%2e" (an encoded dot, either case), no query
// and no fragment, so that it cannot lead anywhere but below the prefix.
bool plainDownloadPath(std::string_view rest);

// The 64 lowercase hex digits of a well-formed "sha256:<hex>" digest; empty for anything else.
std::string sha256OfDigest(std::string_view digest);

}  // namespace darvia
