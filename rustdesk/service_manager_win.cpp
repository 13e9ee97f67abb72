// The service control manager, one request per call. The manager and service handles live as
// long as the ServiceHandle and close in that order: service first, then manager.
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <vector>

#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"
#include "rustdesk/service_manager.h"

namespace darvia {

namespace {

class WinServiceHandle final : public ServiceHandle {
 public:
  // Takes ownership of both handles; open() has already checked them, so no method here tests for
  // a null handle.
  WinServiceHandle(win::ScHandle manager, win::ScHandle service)
      : manager_(std::move(manager)), service_(std::move(service)) {}

  Result<std::uint32_t> queryState() override {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof status, &needed)) {
      return lastWindowsError();
    }
    return static_cast<std::uint32_t>(status.dwCurrentState);
  }

  std::uint32_t processId() override {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof status, &needed))
      return 0;
    return status.dwProcessId;
  }

  Result<std::uint32_t> queryStartType() override {
    auto config = queryConfig();
    if (!config.ok()) return config.err;
    // A successful queryConfig holds at least one element, so index 0 exists.
    return static_cast<std::uint32_t>(config.value[0].dwStartType);
  }

  Result<std::string> queryBinaryPath() override {
    auto config = queryConfig();
    if (!config.ok()) return config.err;
    // The pointer leads into the buffer owned by config, so the text is converted while config is
    // still alive.
    const wchar_t* path = config.value[0].lpBinaryPathName;
    return path ? win::narrow(path) : std::string();
  }

  Error setStartType(std::uint32_t startType) override {
    // SERVICE_NO_CHANGE for service type and error control, and null for every string, leave those
    // settings as they are; only the start type is written.
    if (!ChangeServiceConfigW(service_.get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      return lastWindowsError();
    }
    return {};
  }

  Error start() override {
    if (!StartServiceW(service_.get(), 0, nullptr)) return lastWindowsError();
    return {};
  }

  Error stop() override {
    SERVICE_STATUS status{};
    // Success means the stop request was accepted, not that the service has stopped: it may still
    // be stop-pending, so a caller has to poll queryState.
    if (!ControlService(service_.get(), SERVICE_CONTROL_STOP, &status)) return lastWindowsError();
    return {};
  }

 private:
  // QUERY_SERVICE_CONFIGW followed by its strings, suitably aligned.
  Result<std::vector<QUERY_SERVICE_CONFIGW>> queryConfig() {
    DWORD needed = 0;
    // The sizing call: with no buffer it is expected to fail with ERROR_INSUFFICIENT_BUFFER and
    // put the byte count in needed. Another error code is a real failure and is returned.
    QueryServiceConfigW(service_.get(), nullptr, 0, &needed);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return lastWindowsError();
    // Whole structures give the alignment, and the extra one covers the remainder of the division:
    // with 64-byte structures, 300 needed bytes give 300 / 64 + 1 = 5 elements, 320 bytes.
    std::vector<QUERY_SERVICE_CONFIGW> buf(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    if (!QueryServiceConfigW(service_.get(), buf.data(), static_cast<DWORD>(buf.size() * sizeof buf[0]),
                             &needed)) {
      return lastWindowsError();
    }
    // The string pointers in the first element point into this same storage, so they are valid
    // only as long as it lives.
    return buf;
  }

  win::ScHandle manager_;  // declared first: destroyed last
  win::ScHandle service_;
};

class WinServiceManager final : public ServiceManager {
 public:
  Result<std::unique_ptr<ServiceHandle>> open(std::string_view serviceName) override {
    win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return lastWindowsError();
    win::ScHandle service(OpenServiceW(manager.get(), win::wide(serviceName).c_str(), SERVICE_ALL_ACCESS));
    // The error is read before the manager handle's destructor runs, so closing that handle cannot
    // replace it.
    if (!service) return lastWindowsError();
    return std::unique_ptr<ServiceHandle>(
        std::make_unique<WinServiceHandle>(std::move(manager), std::move(service)));
  }

  Error create(std::string_view serviceName, std::string_view displayName,
               std::string_view commandLine) override {
    win::ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return lastWindowsError();
    // The null account name makes the service run as LocalSystem. Closing the returned handle
    // leaves the service registered.
    win::ScHandle service(CreateServiceW(
        manager.get(), win::wide(serviceName).c_str(), win::wide(displayName).c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, win::wide(commandLine).c_str(),
        nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) return lastWindowsError();
    return {};
  }

  bool serverEnded(std::uint32_t servicePid, std::string_view exe) override {
    if (WaitNamedPipeW(L"\\\\.\\pipe\\RustDesk\\query", 1) || GetLastError() != ERROR_FILE_NOT_FOUND)
      return false;
    if (servicePid == 0) return true;
    win::FileHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return false;
    const std::wstring wanted = win::wide(exe);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap.get(), &entry); more; more = Process32NextW(snap.get(), &entry)) {
      if (entry.th32ParentProcessID != servicePid) continue;
      win::Handle child(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
      if (!child) continue;
      std::wstring path(1024, L'\0');
      DWORD size = static_cast<DWORD>(path.size());
      if (QueryFullProcessImageNameW(child.get(), 0, path.data(), &size) &&
          CompareStringOrdinal(path.c_str(), static_cast<int>(size), wanted.c_str(),
                               static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
        return false;
    }
    return true;
  }
};

}  // namespace

ServiceManager& realServiceManager() {
  static auto* manager = new WinServiceManager();  // never destroyed: a run may outlive main
  return *manager;
}

}  // namespace darvia
