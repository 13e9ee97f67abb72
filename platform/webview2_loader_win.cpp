/*
 * Turns the registry's record of an installed WebView2 runtime into a callable entry point. The
 * version strings from both registry views and the Program Files (x86) folder go to
 * chooseRuntimeVersion, and the version it picks gives the path of the DLL to load. Failures up to
 * and including the load end as a null entry point without an error; a loaded DLL that lacks the
 * export is unloaded and reported as an Error.
 */
#include "platform/webview2_loader_win.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "core/wide_win.h"
#include "platform/runtime_version.h"

namespace darvia::win {

namespace {

// EdgeUpdate's client key of the WebView2 Runtime. EdgeUpdate writes to the 32-bit registry
// view (WOW6432Node from a 64-bit process); the 64-bit view is read as well.
constexpr wchar_t kClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::string machineVersion(DWORD view) {
  // Room for 63 characters and the terminator; a longer value makes RegGetValueW fail and counts
  // as no version.
  wchar_t value[64];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kClientKey, L"pv", RRF_RT_REG_SZ | view, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return narrow(value);
}

std::string programFilesX86() {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &path))) out = narrow(path);
  // Runs after a failure too: the shell asks for the free either way, and a null pointer is
  // ignored.
  CoTaskMemFree(path);
  return out;
}

bool isFile(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(wide(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::wstring findWebView2Engine() {
  const std::string root = programFilesX86();
  if (root.empty()) return {};
  const std::vector<std::string> recorded = {machineVersion(RRF_SUBKEY_WOW6432KEY),
                                             machineVersion(RRF_SUBKEY_WOW6464KEY)};
  // A registry record can outlive its files, so the callback lets the choice test for the DLL on
  // disk.
  const auto version =
      chooseRuntimeVersion(recorded, [&](const std::string& v) { return isFile(runtimeDllPath(root, v)); });
  if (!version) return {};
  return wide(runtimeDllPath(root, *version));
}

Result<webview2::CreateWebViewEnvironmentFn> loadWebView2Engine() {
  const std::wstring dll = findWebView2Engine();
  if (dll.empty()) return webview2::CreateWebViewEnvironmentFn{};
  // By full path; the engine's own dependencies resolve from its (administrators-only) folder
  // and the system folder.
  HMODULE engine =
      LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (engine == nullptr) return webview2::CreateWebViewEnvironmentFn{};
  auto entry = reinterpret_cast<webview2::CreateWebViewEnvironmentFn>(
      reinterpret_cast<void*>(GetProcAddress(engine, webview2::kCreateEnvironmentExport)));
  if (entry != nullptr) return entry;
  // Read before FreeLibrary, which can overwrite the thread's last error.
  const DWORD code = GetLastError();
  FreeLibrary(engine);
  // A code of 0 would read as success, so ERROR_PROC_NOT_FOUND takes its place.
  return Error::windows(code != 0 ? code : ERROR_PROC_NOT_FOUND,
                        format("il componente Microsoft Edge WebView2 installato (%s) non ha la funzione %s: "
                               "aggiornalo da https://go.microsoft.com/fwlink/p/?LinkId=2124703",
                               narrow(dll), webview2::kCreateEnvironmentExport));
}

}  // namespace darvia::win
