#include <windows.h>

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

// The user of the process that runs the service named RustDesk (0 and empty when none runs).
std::string serviceProcessUser() {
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
  win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, status.dwProcessId));
  if (!process) return {};
  return processUser(process.get());
}

class RealPipeProbe final : public PipeProbe {
 public:
  PipeServerFacts look() override {
    PipeServerFacts facts;
    // A client end of the pipe, opened only to ask who serves it, then closed.
    win::FileHandle pipe(CreateFileW(kPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe) {
      // Every instance busy: it exists; ask again at the next look.
      facts.present = GetLastError() == ERROR_PIPE_BUSY;
      return facts;
    }
    facts.present = true;
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe.get(), &pid)) return facts;
    pipe.reset();
    facts.pid = pid;
    win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (process) {
      facts.image = processImage(process.get());
      facts.user = processUser(process.get());
    }
    facts.serviceUser = serviceProcessUser();
    return facts;
  }
};

}  // namespace

PipeProbe& realPipeProbe() {
  static RealPipeProbe probe;
  return probe;
}

}  // namespace darvia
