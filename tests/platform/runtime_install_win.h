#pragma once
// Installing and removing WebView2 runtimes in the Wine prefix for the window host's tests: the
// stand-in engine (tests/fixtures/fake_webview2, built next to the test program) copied into a
// runtime folder, and its version recorded where EdgeUpdate records it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace darvia::runtime_fixture {

namespace fs = std::filesystem;

inline constexpr wchar_t kClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kVersion[] = L"120.0.2210.91";

inline fs::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

inline fs::path exeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// The stand-in engine (tests/fixtures/fake_webview2), built next to this program.
inline fs::path builtEngine() { return exeFolder() / L"EmbeddedBrowserWebView.dll"; }

inline fs::path engineIn(const fs::path& root, const wchar_t* version) {
  return root / L"Microsoft" / L"EdgeWebView" / L"Application" / version / L"EBWebView" / L"x64" /
         L"EmbeddedBrowserWebView.dll";
}

// Copies the stand-in engine into a runtime folder (once: a loaded copy stays in place).
inline fs::path installEngine(const fs::path& root, const wchar_t* version) {
  const fs::path dll = engineIn(root, version);
  std::error_code ec;
  fs::create_directories(dll.parent_path(), ec);
  // A rebuilt engine replaces an older copy left in the prefix by an earlier run.
  fs::copy_file(builtEngine(), dll, fs::copy_options::update_existing, ec);
  return dll;
}

inline void recordVersion(HKEY root, REGSAM view, const wchar_t* version) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, kClientKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                 static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

inline void forgetVersions() {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kClientKey, KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kClientKey, KEY_WOW64_64KEY, 0);
  RegDeleteKeyExW(HKEY_CURRENT_USER, kClientKey, 0, 0);
}

class RuntimeInstall : public ::testing::Test {
 protected:
  void SetUp() override { forgetVersions(); }
  void TearDown() override {
    forgetVersions();
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", nullptr);
  }
};

}  // namespace darvia::runtime_fixture
