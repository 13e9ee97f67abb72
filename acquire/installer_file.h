#pragma once
// An installer held open from its check until it has started: nobody can write, delete, rename or
// replace it meanwhile, and its digest, its signature and its start all go through the one open
// handle, so that the file that was checked is the file that runs.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/system.h"

namespace darvia {

// Which file on disk an open handle reaches, and how long it is: the volume, the file's number on
// it and its size. Two handles with equal identities are on the same file of the same length.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

class InstallerFile : public HeldFile {
 public:
  // The path the file was opened by.
  virtual const std::string& path() const = 0;
  // Where the open file really is, as the file system resolves the handle now; the installer is
  // started by this path.
  virtual const std::string& finalPath() const = 0;
  // The SHA-256 of the whole content, read through the handle by offset from the start, as 64
  // lowercase hex digits; the handle's file pointer is left at the start.
  virtual Result<std::string> sha256Hex() = 0;
  // The held file's identity, read through the handle.
  virtual Result<FileIdentity> identity() const = 0;
  // The operating system's handle (a Windows HANDLE), for the signature check.
  virtual void* nativeHandle() const = 0;
};

}  // namespace darvia
