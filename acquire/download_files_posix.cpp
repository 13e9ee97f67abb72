#include "acquire/download_files.h"

namespace darvia {

namespace {

// Native builds only run tests, which bring their own files; writing to the build machine's disk
// with Windows paths would never be wanted.
class NoDownloadFiles final : public DownloadFiles {
 public:
  Result<std::string> installerParent() override { return unavailable(); }
  Error createNewFolder(std::string_view) override { return unavailable(); }
  Result<std::unique_ptr<TargetFile>> createFile(std::string_view) override { return unavailable(); }
  Error copyFile(std::string_view, std::string_view) override { return unavailable(); }
  Result<std::unique_ptr<InstallerFile>> holdInstaller(std::string_view) override { return unavailable(); }
  Result<std::vector<std::string>> installerFolders() override { return unavailable(); }
  Error removeInstallerFolder(std::string_view) override { return unavailable(); }

 private:
  static Error unavailable() { return Error::msg("file system non disponibile in questa build"); }
};

}  // namespace

DownloadFiles& realDownloadFiles() {
  static auto* files = new NoDownloadFiles();
  return *files;
}

}  // namespace darvia
