#include "pipeline/installer_cleanup.h"

#include <mutex>

#include "acquire/installer_folder.h"
#include "core/threads.h"

namespace darvia {

namespace {

class FolderRemovingProcess final : public RunningProcess {
 public:
  FolderRemovingProcess(std::unique_ptr<RunningProcess> process, DownloadFiles& files, Log& log,
                        std::string installerPath, std::shared_ptr<const void> keep)
      : process_(std::move(process)),
        files_(files),
        log_(log),
        path_(std::move(installerPath)),
        keep_(std::move(keep)) {}

  Error wait() override {
    Error result = process_->wait();
    {
      // Once, by the first waiter; any other waits until the folder is gone.
      std::lock_guard lock(removeMu_);
      keep_.reset();
      if (!removed_) removeInstallerFolderOf(files_, log_, path_);
      removed_ = true;
    }
    return result;
  }
  std::vector<std::string> jobPrograms() override { return process_->jobPrograms(); }
  std::vector<std::string> endJob() override { return process_->endJob(); }

 private:
  std::unique_ptr<RunningProcess> process_;
  DownloadFiles& files_;
  Log& log_;
  std::string path_;
  std::shared_ptr<const void> keep_;
  Mutex removeMu_;
  bool removed_ = false;
};

}  // namespace

std::unique_ptr<RunningProcess> removingFolderAfterwards(std::unique_ptr<RunningProcess> process,
                                                         DownloadFiles& files, Log& log,
                                                         std::string installerPath,
                                                         std::shared_ptr<const void> keep) {
  return std::make_unique<FolderRemovingProcess>(std::move(process), files, log, std::move(installerPath),
                                                 std::move(keep));
}

}  // namespace darvia
