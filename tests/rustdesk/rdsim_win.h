#pragma once
// What the Windows tests of RustDesk control share: where the simulator's programs are, fresh
// folders, files, and looking at processes by id.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "rustdesk/command_driver.h"
#include "rustdesk/process_runner.h"
#include "tests/support/forwarding_system_win.h"

namespace darvia::rdtest {

// The ID's reads here face the simulator alone: every look passes.
struct AllLooksPass final : ReadLooks {
  bool pass(bool) override { return true; }
};

inline std::string testBinDir() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return win::narrow(path.substr(0, path.find_last_of(L"\\/")));
}
inline std::string rdsimDir() { return testBinDir() + "\\rdsim"; }
// The simulator's installer, under the name RustDesk publishes its installer with.
inline const std::string kInstallerName = "rustdesk-1.3.9-x86_64.exe";
// RustDesk's Windows Installer package of the simulator, the installer the program takes.
inline const std::string kPackageName = "rustdesk-1.3.9-x86_64.msi";
inline std::string procChild() { return rdsimDir() + "\\proc_child.exe"; }

// Runs a program of the rig (the simulator, its installer) as realProcessRunner().run does. A start
// that Wine itself refuses with "Internal error" on a loaded machine is tried again, up to three
// times: it is the rig's own step, not something the program under test did.
inline ProcessOutcome runRigProgram(const std::string& exe, const std::vector<std::string>& args,
                                    std::chrono::nanoseconds limit) {
  ProcessOutcome out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    out = realProcessRunner().run(exe, args, std::chrono::duration_cast<Clock::Duration>(limit));
    if (!out.err || out.err.message().rfind("impossibile avviare", 0) != 0) break;
    Sleep(1000);
  }
  return out;
}

inline std::string envVar(const char* name) {
  std::wstring v(32768, L'\0');
  const DWORD n = GetEnvironmentVariableW(win::wide(name).c_str(), v.data(), static_cast<DWORD>(v.size()));
  v.resize(n < v.size() ? n : 0);
  return win::narrow(v);
}

// The temporary folder, ending in a backslash.
inline std::string tempDir() {
  wchar_t tmp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, tmp);
  return win::narrow(tmp);
}

// A new, empty folder of its own under the temporary folder.
inline std::string freshFolder(const std::string& tag) {
  // Wine gives a prefix's processes the same ids run after run: a folder of an earlier run may
  // have this name, so the next free one is taken.
  static int counter = 0;
  for (;;) {
    const std::string path = tempDir() + "darvia-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    if (CreateDirectoryW(win::wide(path).c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
      return path;
  }
}

inline bool writeText(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileW(win::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(h);
  return ok;
}

inline std::string readText(const std::string& path) {
  HANDLE h = CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

inline bool copyFile(const std::string& from, const std::string& to) {
  return CopyFileW(win::wide(from).c_str(), win::wide(to).c_str(), FALSE) != 0;
}

// The ids in "child <pid>" and "grandchild <pid>" lines, in that order.
inline std::vector<DWORD> pidsIn(const std::string& text) {
  std::vector<DWORD> pids;
  for (const char* tag : {"child ", "grandchild "}) {
    std::size_t at = 0;
    while ((at = text.find(tag, at)) != std::string::npos) {
      if (at == 0 || text[at - 1] == '\n') {
        pids.push_back(static_cast<DWORD>(std::stoul(text.substr(at + std::string(tag).size()))));
        break;
      }
      ++at;
    }
  }
  return pids;
}

// True when the process has ended, or ends within `grace`.
inline bool processGone(DWORD pid, std::chrono::milliseconds grace = std::chrono::milliseconds(3000)) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  const bool gone = WaitForSingleObject(h, static_cast<DWORD>(grace.count())) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

inline bool stillRunning(DWORD pid) { return !processGone(pid, std::chrono::milliseconds(0)); }

// Ends a process this test started (or one started by a program it ran), when it still runs.
inline void endProcess(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 3000);
  CloseHandle(h);
}

// ---- The simulator as an installed RustDesk ------------------------------------------------

inline std::string installedExe() { return envVar("ProgramFiles") + "\\RustDesk\\rustdesk.exe"; }
inline std::string simConfigFolder() {
  return envVar("WINDIR") + "\\ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config";
}
// The calling administrator's own RustDesk profile, which commands fall back to without the pipe.
inline std::string callerConfigFolder() { return envVar("APPDATA") + "\\RustDesk\\config"; }
// Writes the caller's own RustDesk2.toml with these options (as RustDesk writes it).
inline bool writeCallerOptions(const std::string& tomlLines) {
  CreateDirectoryW(win::wide(envVar("APPDATA") + "\\RustDesk").c_str(), nullptr);
  CreateDirectoryW(win::wide(callerConfigFolder()).c_str(), nullptr);
  const std::string text = "rendezvous_server = ''\n\n[options]\n" + tomlLines;
  HANDLE h = CreateFileW(win::wide(callerConfigFolder() + "\\RustDesk2.toml").c_str(), GENERIC_WRITE, 0,
                         nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(h);
  return ok;
}
inline bool fileThere(const std::string& path) {
  const DWORD a = GetFileAttributesW(win::wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A copy of the simulator's rustdesk.exe (or of its installer) in a folder of its own, with the
// given behaviour file next to it.
inline std::string simCopy(const std::string& behaviour, bool installer = false) {
  const std::string folder = freshFolder("rdsim");
  const std::string name = installer ? kInstallerName : "rustdesk.exe";
  copyFile(rdsimDir() + "\\" + name, folder + "\\" + name);
  if (!behaviour.empty()) writeText(folder + "\\rdsim-behaviour.txt", behaviour);
  return folder + "\\" + name;
}

// The tray processes the simulator's installer and --install-service have started, in order
// (RustDesk's main window, which --install-service also opens, is noted as "window <pid>").
inline std::vector<DWORD> trayPids() {
  std::vector<DWORD> pids;
  const std::string text = readText(simConfigFolder() + "\\rdsim-tray-pids.txt");
  for (std::size_t at = 0; (at = text.find("tray ", at)) != std::string::npos;) {
    at += 5;
    pids.push_back(static_cast<DWORD>(std::stoul(text.substr(at))));
  }
  return pids;
}

// Removes the simulator's state files (its options, password, counters and call log) and the
// caller's own RustDesk profile.
inline void forgetSimState() {
  for (const char* f :
       {"RustDesk2.toml", "RustDesk.toml", "rdsim-counters.txt", "rdsim-calls.log", "rdsim-hang-pids.txt"}) {
    DeleteFileW(win::wide(simConfigFolder() + "\\" + f).c_str());
  }
  for (const char* f : {"RustDesk2.toml", "RustDesk.toml"}) {
    DeleteFileW(win::wide(callerConfigFolder() + "\\" + f).c_str());
  }
}

// RustDesk counts itself installed when its rustdesk.exe is in the folder its uninstall key names:
// `exe`'s folder is named there (forgetInstallLocation removes the key).
inline void recordInstallLocation(const std::string& exe) {
  const std::wstring folder = win::wide(exe.substr(0, exe.find_last_of('\\')));
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}
inline void forgetInstallLocation() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk");
}

// Waits (up to the limit) for the installed service's query pipe.
inline bool pipeUp(std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (WaitNamedPipeW(L"\\\\.\\pipe\\RustDesk\\query", 1) || GetLastError() == ERROR_SEM_TIMEOUT)
      return true;
    Sleep(200);
  }
  return false;
}

// Removes the service (killing it if it ignores the stop), the tray processes, the simulator's
// state files and the installed program.
inline void uninstallSim() {
  (void)realProcessRunner().run(simCopy(""), {"--rdsim-uninstall"}, std::chrono::seconds(20));
  for (const char* f : {"rustdesk.exe", "rdsim-behaviour.txt"}) {
    DeleteFileW(win::wide(envVar("ProgramFiles") + "\\RustDesk\\" + f).c_str());
  }
  RemoveDirectoryW(win::wide(envVar("ProgramFiles") + "\\RustDesk").c_str());
}

// The real operating system, except that the log lands in a folder of the test's own.
class RedirectedSystem final : public testing::ForwardingSystem {
 public:
  explicit RedirectedSystem(std::string programData) : programData_(std::move(programData)) {}
  Result<std::string> systemFolder(SystemFolder which) override {
    if (which == SystemFolder::ProgramData) return programData_;
    return realSystem().systemFolder(which);
  }

 private:
  std::string programData_;
};

// A real log in a fresh folder.
struct RealLog {
  RedirectedSystem sys{freshFolder("log")};
  Log log{sys};
  RealLog() { log.open(); }
  std::string text() { return readText(log.path()); }
};

}  // namespace darvia::rdtest
