#pragma once
// The window host's Windows tests against the stand-in engine (tests/fixtures/fake_webview2).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/webview_host_win.h"
#include "tests/platform/null_desktop_win.h"
#include "tests/platform/runtime_install_win.h"

namespace darvia::host_fixture {

inline bool quitPending() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// Runs this thread's messages until done(), with a generous bound against hanging.
inline bool pumpUntil(const std::function<bool()>& done) {
  for (int round = 0; round < 5000 && !done(); ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!done()) Sleep(1);
  }
  return done();
}

// The host against the stand-in engine, installed as a per-machine runtime, for the test suite
// named `Suite`, whose tests run together on a virtual desktop where this one has no windows. Every
// test starts with RUN_WITH_WINDOWS().
template <const char* Suite>
class FakeEngineTest : public runtime_fixture::RuntimeInstall {
 protected:
  static void SetUpTestSuite() {
    if (!testing::windowsHere())
      childReport = new std::string(testing::runOnNullDesktop(std::string(Suite) + ".*"));
  }
  static void TearDownTestSuite() {
    delete childReport;
    childReport = nullptr;
  }

  void SetUp() override {
    RuntimeInstall::SetUp();
    engine = runtime_fixture::installEngine(runtime_fixture::knownFolder(FOLDERID_ProgramFilesX86),
                                            runtime_fixture::kVersion);
    runtime_fixture::recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, runtime_fixture::kVersion);
    options.title = L"Darvia · Assistenza remota";
    options.dataFolder = L"C:\\dati\\DarviaAssistenza-WebView";
    if (HMODULE m = GetModuleHandleW(engine.c_str()))
      reinterpret_cast<void (*)()>(GetProcAddress(m, "fakeReset"))();
  }

  // True when this test ran in the child on the virtual desktop: its outcome there is this test's.
  static bool ranOnNullDesktop() { return testing::ranOnNullDesktop(childReport); }

  // The fake engine behaves as `mode` says from now on, its state as just after loading (an
  // earlier round of the same test may have loaded and changed it).
  void engineMode(const wchar_t* mode) {
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", mode);
    if (auto reset = hook<void (*)()>("fakeReset")) reset();
  }

  template <class Fn>
  Fn hook(const char* name) {
    HMODULE m = GetModuleHandleW(engine.c_str());
    return m != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
  }
  std::vector<std::string> log() {
    std::vector<std::string> lines;
    std::string text = win::narrow(hook<const wchar_t* (*)()>("fakeLog")());
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  // Position of the first line starting with `start`, or -1.
  int find(const std::string& start) {
    auto lines = log();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  HRESULT pageMessage(const wchar_t* json, const wchar_t* source = L"about:blank") {
    return hook<HRESULT (*)(const wchar_t*, const wchar_t*)>("fakePageMessage")(json, source);
  }
  // 1 when the host cancelled a navigation to `uri`, 0 when it let it go ahead, -1 when nobody
  // listened.
  int navigationStarting(const wchar_t* uri) {
    return hook<int (*)(const wchar_t*)>("fakeNavigationStarting")(uri);
  }
  // The engine's browser process and its child, to wait on (empty when there is none).
  win::Handle browserProcess() {
    const DWORD id = hook<DWORD (*)()>("fakeBrowserProcessId")();
    return win::Handle(id != 0 ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr);
  }
  win::Handle childProcess() {
    const DWORD id = hook<DWORD (*)()>("fakeChildProcessId")();
    return win::Handle(id != 0 ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr);
  }

  static inline std::string* childReport = nullptr;
  runtime_fixture::fs::path engine;
  WindowOptions options;
};

#define RUN_WITH_WINDOWS() \
  if (ranOnNullDesktop()) return

}  // namespace darvia::host_fixture
