#include "bridge/launcher.h"

#include "core/text.h"
#include "rustdesk/command_line.h"

namespace darvia {

std::string notepadFallbackText(const std::string& path) {
  return "Non riesco ad aprire il Blocco note.\n"
         "\n"
         "Il registro si trova qui:\n" +
         path;
}

bool OneLaunchAtATime::openInNotepad(const std::string& path) {
  if (busy_.exchange(true)) return true;
  const Error refused = startTask_([this, path] {
    (void)inner_.openInNotepad(path);
    busy_ = false;
  });
  if (!refused) return true;
  busy_ = false;
  tell_(notepadFallbackText(path));
  return false;
}

bool ShellLauncher::openInNotepad(const std::string& path) {
  if (!systemFolder_.empty() && !path.empty()) {
    // One argument, quoted as Notepad's command line takes it; started from the system folder.
    const std::string notepad = joinPath({systemFolder_, "notepad.exe"});
    if (!shell_.execute(notepad, quoteArgument(path), systemFolder_)) return true;
  }
  tell_(notepadFallbackText(path));
  return false;
}

}  // namespace darvia
