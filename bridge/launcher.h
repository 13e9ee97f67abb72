#pragma once
// The seam to starting Notepad on the log file.
#include <string>

namespace darvia {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts Notepad on the file in a normal visible window and does not wait for it. Notepad is
  // taken from the Windows system folder by its full path, never through the search path, whose
  // first place is this program's own folder (a USB stick, the Downloads folder). False when it
  // could not be started.
  virtual bool openInNotepad(const std::string& path) = 0;
};

// The real one (Windows builds only).
Launcher& realLauncher();

}  // namespace darvia
