#pragma once
// The seam to opening the log in Notepad. This program runs elevated, and whatever it starts
// itself is elevated too: Notepad's File › Open dialog would be an administrator's file manager
// (and, from there, an administrator's command prompt) in the hands of whoever sits at the screen.
// So Notepad is started by the desktop's own shell, as the desktop user and unelevated; when there
// is no shell to ask, the user is told where the log is instead.
#include <atomic>
#include <functional>
#include <string>

#include "core/error.h"

namespace darvia {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens the file in Notepad as described above and does not wait for it. False when Notepad
  // could not be started and the user was told the path instead.
  virtual bool openInNotepad(const std::string& path) = 0;
};

// The desktop's shell (Explorer) of the user at the screen.
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Has the shell start the program with the arguments in the folder, as the shell's own user, in
  // a normal window; an error when there is no shell or it refused.
  virtual Error execute(const std::string& program, const std::string& arguments,
                        const std::string& folder) = 0;
};

// The launcher over a shell: Notepad (`notepad`, the full path in the system folder `systemFolder`)
// through the shell, or the text from notepadFallbackText handed to `tell`.
class ShellLauncher final : public Launcher {
 public:
  ShellLauncher(DesktopShell& shell, std::string systemFolder, std::function<void(const std::string&)> tell)
      : shell_(shell), systemFolder_(std::move(systemFolder)), tell_(std::move(tell)) {}
  bool openInNotepad(const std::string& path) override;

 private:
  DesktopShell& shell_;
  std::string systemFolder_;
  std::function<void(const std::string&)> tell_;
};

// Hands each request to `inner` on a task of its own (started by `startTask`), one at a time: a
// request while the last one is still under way is dropped, so that repeated clicks on "Apri il
// registro" start neither a task nor a Notepad each. When no task can be started, the text from
// notepadFallbackText goes to `tell` instead. Any thread.
class OneLaunchAtATime final : public Launcher {
 public:
  using TaskStarter = std::function<Error(std::function<void()>)>;
  OneLaunchAtATime(Launcher& inner, TaskStarter startTask, std::function<void(const std::string&)> tell)
      : inner_(inner), startTask_(std::move(startTask)), tell_(std::move(tell)) {}
  // True: taken, or dropped as a repeat of the one under way. False: no task could be started.
  bool openInNotepad(const std::string& path) override;

 private:
  Launcher& inner_;
  TaskStarter startTask_;
  std::function<void(const std::string&)> tell_;
  std::atomic<bool> busy_{false};
};

// What the user is told when Notepad can't be started for them.
std::string notepadFallbackText(const std::string& path);

// The real one (Windows builds only): the desktop shell through COM, on a task of its own so that
// the window never waits for the shell; the text handed to `tell` (made once, by the first call).
Launcher& realLauncher(std::function<void(const std::string&)> tell);

}  // namespace darvia
