#pragma once
// The seam to the operating system's small services: environment, files and folders, the
// computer name, the local time. The Windows implementation is core/system_win.cpp; tests use
// tests/support/fake_system.h.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/local_time.h"

namespace darvia {

// Folders whose place the system itself keeps (its known folders and its own Windows folder), as
// opposed to environment variables, which the user can set even for an elevated program.
enum class SystemFolder {
  ProgramFiles,  // the known folder for 64-bit programs ("C:\Program Files")
  ProgramData,   // the known folder for all users' data ("C:\ProgramData")
  Windows,       // the system's Windows folder ("C:\Windows")
  System32,      // the system folder ("C:\Windows\System32")
};

struct DirEntry {
  std::string name;  // file name only, as the listing gives it
  bool isDir = false;
};

// A file opened for appending; each append is one write at the end of the file.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual bool append(std::string_view bytes) = 0;
};

// A file held open so that nobody can write, delete or rename it until the holder is released:
// the file that was checked is the file that runs.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
};

class System {
 public:
  virtual ~System() = default;

  // The folder as the system reports it (no trailing separator); an error when it can't be had.
  virtual Result<std::string> systemFolder(SystemFolder which) = 0;
  // True when the path's attributes can be read and it is not a directory.
  virtual bool fileExists(std::string_view path) = 0;
  // The machine's physical DNS host name; empty when it cannot be read.
  virtual std::string computerName() = 0;
  // Full path of the running executable.
  virtual Result<std::string> exePath() = 0;
  // The entries of a folder, in whatever order the file system gives them.
  virtual Result<std::vector<DirEntry>> listDir(std::string_view dir) = 0;
  virtual Result<std::string> readFile(std::string_view path) = 0;
  // Creates the folder and any missing parents; an existing folder is fine.
  virtual Error createDirectories(std::string_view path) = 0;
  // Removes a folder with everything in it, following no link: a link at the top or below is
  // removed as a link, and what it points to is left alone.
  virtual Error removeTree(std::string_view path) = 0;
  // Opens (creating when missing) a file for appending, shared for reading and writing.
  virtual Result<std::unique_ptr<AppendFile>> openAppend(std::string_view path) = 0;
  virtual LocalTime localNow() = 0;
  // Opens the file for reading, sharing it only for reading: writers, deleters and renames are
  // refused while the holder lives.
  virtual Result<std::unique_ptr<HeldFile>> holdFile(std::string_view path) = 0;
};

// The real operating system (Windows builds only).
System& realSystem();

}  // namespace darvia
