#pragma once
// The folder an installer is run from: new for every installer, inside the folder that only
// administrators can write, and itself closed to everyone but SYSTEM and administrators, so that
// nothing a standard user's program puts in place (a DLL beside the installer, a link instead of
// the folder) can be there when the installer runs elevated.
#include <memory>
#include <string>
#include <string_view>

#include "acquire/download_files.h"
#include "core/error.h"
#include "core/log.h"
#include "core/random.h"

namespace darvia {

// A new folder "darvia-rustdesk-<16 random hex digits>" inside files.installerParent().
Result<std::string> newInstallerFolder(DownloadFiles& files, RandomSource& random);

// Copies an installer found next to the program (on a stick, in Downloads: places anyone may have
// written to) into a new installer folder and holds the copy, which is what gets checked and run.
// Logs both paths.
Result<std::unique_ptr<InstallerFile>> copyLocalInstaller(DownloadFiles& files, RandomSource& random,
                                                          Log& log, std::string_view source);

}  // namespace darvia
