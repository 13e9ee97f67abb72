#pragma once
// The file operations behind an installer's acquisition: a new folder that only administrators can
// write, the target file written from the start, a local installer copied in, and the finished
// file held for its check. The Windows implementation is acquire/download_files_win.cpp.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/installer_file.h"
#include "core/error.h"

namespace darvia {

// A file open for writing.
class TargetFile {
 public:
  virtual ~TargetFile() = default;  // closes the file
  // Writes all of bytes or fails.
  virtual Error write(std::span<const char> bytes) = 0;
  // The file's identity as written so far, read through the handle.
  virtual Result<FileIdentity> identity() const = 0;
};

class DownloadFiles {
 public:
  virtual ~DownloadFiles() = default;
  // The folder that receives the installers' folders: one that only SYSTEM and administrators can
  // write (made so when missing); an error when that can't be had.
  virtual Result<std::string> installerParent() = 0;
  // Creates the folder new, with an access list that lets in only SYSTEM and administrators; fails
  // when it already exists, its parent is missing, or a reparse point lies on the way.
  virtual Error createNewFolder(std::string_view path) = 0;
  // Creates the file for reading and writing, truncating it if it exists, as an ordinary file
  // that is not read-only.
  virtual Result<std::unique_ptr<TargetFile>> createFile(std::string_view path) = 0;
  // Copies the content of `from` into the new file `to`.
  virtual Error copyFile(std::string_view from, std::string_view to) = 0;
  // Opens the file and holds it (see InstallerFile).
  virtual Result<std::unique_ptr<InstallerFile>> holdInstaller(std::string_view path) = 0;
  // The names of the installers' folders ("darvia-rustdesk-…") in installerParent().
  virtual Result<std::vector<std::string>> installerFolders() = 0;
  // Removes the installers' folder of that name from installerParent() with everything in it,
  // through the parent's handle and never following a link. A name that is not an installers'
  // folder's is refused; one that is not there is fine.
  virtual Error removeInstallerFolder(std::string_view name) = 0;
};

// The real file system on Windows; native builds get a stand-in that refuses everything, so that
// nothing is ever written by accident on a build machine.
DownloadFiles& realDownloadFiles();

}  // namespace darvia
