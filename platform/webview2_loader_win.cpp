#include "platform/webview2_loader_win.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "core/wide_win.h"
#include "platform/engine_trouble.h"
#include "platform/runtime_version.h"
#include "platform/session_user_win.h"

namespace darvia::win {

namespace {

// EdgeUpdate's client key of the WebView2 Runtime. EdgeUpdate writes to the 32-bit registry
// view (WOW6432Node from a 64-bit process); the 64-bit view is read as well.
constexpr wchar_t kClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::string recordedVersion(HKEY root, DWORD view) {
  wchar_t value[64];
  DWORD size = sizeof value;
  if (RegGetValueW(root, kClientKey, L"pv", RRF_RT_REG_SZ | view, nullptr, value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return narrow(value);
}

// The version of a runtime installed for the user at the screen alone (EdgeUpdate records it in
// that user's hive), when it is one this host could otherwise start; empty when there is none.
std::string perUserVersion() {
  const DesktopUserHive user;  // whose runtime the box speaks of, not the elevating account's
  for (const DWORD view : {RRF_SUBKEY_WOW6432KEY, RRF_SUBKEY_WOW6464KEY}) {
    const std::string v = recordedVersion(user.key(), view);
    const auto parsed = parseRuntimeVersion(v);
    if (parsed && *parsed >= kMinRuntimeVersion) return v;
  }
  return {};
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
  const std::vector<std::string> recorded = {recordedVersion(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY),
                                             recordedVersion(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY)};
  const auto version =
      chooseRuntimeVersion(recorded, [&](const std::string& v) { return isFile(runtimeDllPath(root, v)); });
  if (!version) return {};
  return wide(runtimeDllPath(root, *version));
}

Result<webview2::CreateWebViewEnvironmentFn> loadWebView2Engine() {
  const std::wstring dll = findWebView2Engine();
  if (dll.empty()) {
    // Installed without elevation, the runtime goes to the user's profile, where any program of the
    // user can change it: still not loaded, but the user learns how to install it for the computer
    // rather than to install it again the same way.
    if (const std::string own = perUserVersion(); !own.empty()) {
      return Error::windows(
          kRuntimeForUserOnly,
          format("il componente Microsoft Edge WebView2 è installato solo per questo utente (versione %s), "
                 "e un programma avviato come amministratore usa solo quello installato per tutto il "
                 "computer: va installato avviando il suo programma di installazione come amministratore "
                 "(tasto destro → Esegui come amministratore) o con il programma di installazione offline "
                 "per tutto il computer",
                 own));
    }
    return webview2::CreateWebViewEnvironmentFn{};
  }
  // By full path; the engine's own dependencies resolve from its (administrators-only) folder
  // and the system folder.
  HMODULE engine =
      LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (engine == nullptr) return webview2::CreateWebViewEnvironmentFn{};
  auto entry = reinterpret_cast<webview2::CreateWebViewEnvironmentFn>(
      reinterpret_cast<void*>(GetProcAddress(engine, webview2::kCreateEnvironmentExport)));
  if (entry != nullptr) return entry;
  FreeLibrary(engine);
  return Error::windows(
      kEngineIncompatible,
      format("il componente Microsoft Edge WebView2 installato (%s) non ha la funzione %s, con "
             "cui questo programma lo avvia: questa versione di WebView2 non è compatibile "
             "con questo programma",
             narrow(dll), webview2::kCreateEnvironmentExport));
}

}  // namespace darvia::win
