#include "bridge/launcher_win.h"

#include <windows.h>

#include "bridge/launcher.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "rustdesk/command_line.h"

namespace darvia {

std::wstring notepadProgram() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\notepad.exe";
}

namespace {

class WinLauncher final : public Launcher {
 public:
  bool openInNotepad(const std::string& path) override {
    const std::wstring exe = notepadProgram();
    if (exe.empty()) return false;
    auto cmd = win::toWide(buildCommandLine(win::narrow(exe), {path}));
    if (!cmd.ok()) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.value.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
      return false;
    }
    win::Handle process(pi.hProcess);
    win::Handle thread(pi.hThread);
    return true;
  }
};

}  // namespace

Launcher& realLauncher() {
  static auto* launcher = new WinLauncher();
  return *launcher;
}

}  // namespace darvia
