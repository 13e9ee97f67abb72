#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "rustdesk/query_pipe.h"

namespace darvia {

namespace {

constexpr wchar_t kPipe[] = L"\\\\.\\pipe\\RustDesk\\query";

std::string processImage(HANDLE process) {
  std::wstring path(1024, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return win::narrow(path);
}

std::string processUser(HANDLE process) {
  win::Handle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) return {};
  return win::tokenUserSid(token.get());
}

// The process that runs the service named RustDesk, opened for queries; none when none runs.
win::Handle serviceProcess() {
  win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return {};
  win::ScHandle service(OpenServiceW(manager.get(), L"RustDesk", SERVICE_QUERY_STATUS));
  if (!service) return {};
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                            sizeof status, &needed) ||
      status.dwProcessId == 0)
    return {};
  return win::Handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, status.dwProcessId));
}

ULONGLONG createdAt(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Whether `pid` names a process that `parent` started: its parent's id is the parent's, and it
// began after the parent did (a process id is reused once its process has ended).
bool startedBy(DWORD pid, HANDLE process, HANDLE parent) {
  win::FileHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snap.get(), &entry); more; more = Process32NextW(snap.get(), &entry)) {
    if (entry.th32ProcessID != pid) continue;
    const ULONGLONG parentTime = createdAt(parent);
    return entry.th32ParentProcessID == GetProcessId(parent) && parentTime != 0 &&
           createdAt(process) >= parentTime;
  }
  return false;
}

class RealPipeProbe final : public PipeProbe {
 public:
  PipeServerFacts look() override {
    PipeServerFacts facts;
    // A client end of the pipe, opened only to ask who serves it, then closed. RustDesk makes its
    // next instance only once a client has connected to the last one: a busy pipe is waited for
    // a moment, as any client of a pipe does.
    win::FileHandle pipe;
    DWORD failed = ERROR_PIPE_BUSY;
    for (int i = 0; i < 3 && !pipe && failed == ERROR_PIPE_BUSY; ++i) {
      if (i > 0) WaitNamedPipeW(kPipe, 1000);
      pipe.reset(CreateFileW(kPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
      if (!pipe) failed = GetLastError();
    }
    if (!pipe) {
      // Every instance still busy: it exists; ask again at the next look.
      facts.present = failed == ERROR_PIPE_BUSY;
      return facts;
    }
    facts.present = true;
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe.get(), &pid)) return facts;
    // Opened while our end still connects to it: the id can't name a later process yet.
    win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    pipe.reset();
    facts.pid = pid;
    const win::Handle service = serviceProcess();
    if (service) facts.serviceUser = processUser(service.get());
    if (!process) return facts;
    facts.image = processImage(process.get());
    facts.user = processUser(process.get());
    if (facts.user.empty() && service) facts.serviceChild = startedBy(pid, process.get(), service.get());
    return facts;
  }
};

}  // namespace

PipeProbe& realPipeProbe() {
  static RealPipeProbe probe;
  return probe;
}

}  // namespace darvia
