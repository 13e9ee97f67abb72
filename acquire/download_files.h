#pragma once
// The file operations of a download: a new folder that must not exist yet, and the target file
// written from the start. The Windows implementation is acquire/download_files_win.cpp.
#include <memory>
#include <span>
#include <string_view>

#include "core/error.h"

namespace darvia {

// A file open for writing.
class TargetFile {
 public:
  virtual ~TargetFile() = default;  // closes the file
  // Writes all of bytes or fails.
  virtual Error write(std::span<const char> bytes) = 0;
};

class DownloadFiles {
 public:
  virtual ~DownloadFiles() = default;
  // Creates the folder; fails when it already exists or its parent is missing.
  virtual Error createNewFolder(std::string_view path) = 0;
  // Creates the file for reading and writing, truncating it if it exists, as an ordinary file
  // that is not read-only.
  virtual Result<std::unique_ptr<TargetFile>> createFile(std::string_view path) = 0;
};

// The real file system on Windows; native builds get a stand-in that refuses everything, so that
// nothing is ever written by accident on a build machine.
DownloadFiles& realDownloadFiles();

}  // namespace darvia
