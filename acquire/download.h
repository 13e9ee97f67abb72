#pragma once
// Downloading the 64-bit Windows installer of the latest RustDesk release from GitHub.
#include <functional>
#include <string>

#include "acquire/download_files.h"
#include "acquire/http_client.h"
#include "core/error.h"
#include "core/log.h"
#include "core/random.h"
#include "core/system.h"

namespace darvia {

struct DownloadEnv {
  HttpClient& http;
  System& sys;
  RandomSource& random;
  Log& log;
  // Sends the step report "prep"/"active" with this detail ("Download in corso, 45%").
  std::function<void(const std::string& detail)> reportPrep;
  std::string apiUrl = "https://api.github.com/repos/rustdesk/rustdesk/releases/latest";
  // An asset qualifies only when its download address begins with this text.
  std::string downloadPrefix = "https://github.com/rustdesk/rustdesk/releases/download/";
  DownloadFiles& files = realDownloadFiles();
};

// Fetches the latest release document, picks the installer asset, streams it into a new folder
// "darvia-rustdesk-<random>" inside the temporary folder (left in place), checks its size and,
// when GitHub publishes one, its SHA-256 digest. Returns the installer's full path, or an Italian
// error in lower case that the caller embeds in its own message.
Result<std::string> downloadInstaller(const DownloadEnv& env);

}  // namespace darvia
