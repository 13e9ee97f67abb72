#pragma once
// The installer's folder goes once the installer has ended: nothing after needs the copy.
#include <memory>
#include <string>

#include "acquire/download_files.h"
#include "core/log.h"
#include "rustdesk/process_runner.h"

namespace darvia {

// The installer's process, as RunningProcess, whose installers' folder (removeInstallerFolderOf)
// goes once the process has ended: after the first wait() returns, whatever its outcome. `keep`
// (the installer's hold) lasts until the process has ended and is let go before the folder goes.
std::unique_ptr<RunningProcess> removingFolderAfterwards(std::unique_ptr<RunningProcess> process,
                                                         DownloadFiles& files, Log& log,
                                                         std::string installerPath,
                                                         std::shared_ptr<const void> keep = nullptr);

}  // namespace darvia
