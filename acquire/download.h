#pragma once
// Downloading the 64-bit Windows installer of the latest RustDesk release from GitHub.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquire/download_files.h"
#include "acquire/http_client.h"
#include "acquire/release.h"
#include "core/error.h"
#include "core/log.h"
#include "core/random.h"

namespace darvia {

// The most bytes an installer download may have, whether or not the release states a size:
// RustDesk's Windows installer is a few tens of megabytes.
inline constexpr std::int64_t kMaxInstallerBytes = std::int64_t{256} << 20;

struct DownloadEnv {
  HttpClient& http;
  RandomSource& random;
  Log& log;
  // Sends the step report "prep"/"active" with this detail ("Download in corso, 45%").
  std::function<void(const std::string& detail)> reportPrep;
  DownloadFiles& files = realDownloadFiles();
  std::string apiUrl = "https://api.github.com/repos/rustdesk/rustdesk/releases/latest";
  // An asset qualifies only when its download address begins with this text.
  std::string downloadPrefix = "https://github.com/rustdesk/rustdesk/releases/download/";
  std::int64_t maxInstaller = kMaxInstallerBytes;
  // Set when the downloaded file matched the SHA-256 that GitHub published for it.
  bool* digestCompared = nullptr;
};

// GitHub's release document at url (the API's headers, at most 512 KiB), decoded; the same Italian
// errors as the download's ("non riesco a contattare GitHub: ...", "GitHub ha risposto 404 Not
// Found", "risposta di GitHub non leggibile: ...").
Result<ghRelease> fetchRelease(HttpClient& http, const std::string& url);

// Fetches the latest release document, picks the installer asset, streams it into a new installer
// folder (acquire/installer_folder.h; left in place), never more than the stated size (or, without
// one, than maxInstaller) and no byte past it, hashing the bytes as they are written when GitHub
// publishes a SHA-256 digest, checks its size, holds it, checks that the held file is the one
// written and compares the digest. Returns the held installer, or an Italian error in lower case
// that the caller embeds in its own message.
Result<std::unique_ptr<InstallerFile>> downloadInstaller(const DownloadEnv& env);

}  // namespace darvia
