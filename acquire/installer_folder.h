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

inline constexpr std::string_view kInstallerFolderPrefix = "darvia-rustdesk-";

// True for a name newInstallerFolder gives: the prefix and 16 lowercase hex digits.
bool isInstallerFolderName(std::string_view name);

// A new folder "darvia-rustdesk-<16 random hex digits>" inside files.installerParent().
Result<std::string> newInstallerFolder(DownloadFiles& files, RandomSource& random);

// Copies an installer found next to the program (on a stick, in Downloads: places anyone may have
// written to) into a new installer folder and holds the copy, which is what gets checked and run.
// Logs both paths.
Result<std::unique_ptr<InstallerFile>> copyLocalInstaller(DownloadFiles& files, RandomSource& random,
                                                          Log& log, std::string_view source);

// Removes the installers' folders that earlier runs left (20–30 MB each), logging any that can't
// go yet (an installer still running from it).
void removeOldInstallerFolders(DownloadFiles& files, Log& log);

// Removes the installers' folder the installer at `installerPath` lies in, logging a failure; an
// installer anywhere else leaves everything alone.
void removeInstallerFolderOf(DownloadFiles& files, Log& log, std::string_view installerPath);

}  // namespace darvia
