#include "platform/webview_host_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/bind.h"
#include "platform/engine_trouble.h"
#include "tests/platform/fake_engine_win.h"
#include "tests/platform/null_desktop_win.h"
#include "tests/platform/runtime_install_win.h"

namespace darvia {
namespace {

using namespace darvia::runtime_fixture;
using namespace darvia::host_fixture;

// The engine failing: while it starts (retried, or the error), and while the program runs (the
// page loaded again, the engine started anew, or the page given up).
inline constexpr char kFailureSuite[] = "EngineFailures";
using EngineFailures = FakeEngineTest<kFailureSuite>;

// A failure of the engine, refusing the start at once or reporting it later, comes back with the
// engine's code and the system's text for it (an engine that is there and fails is no missing
// runtime); the half-made window is gone and nothing asks the loop to end. A failure that may pass
// was tried again within the wait, each retry in the log; ERROR_INVALID_STATE is never retried. A
// browser that ran (its environment arrived) has ended with all its processes before the start
// answers: start-up removes its data folder next.
TEST_F(EngineFailures, EngineFailureWhileStartingIsReturnedWithItsCode) {
  RUN_WITH_WINDOWS();
  // Retries pause 250 ms, 500 ms, 1 s, 2 s, and an attempt starts only with twice the longest one's
  // time left: 7.5 s leave room for three retries even when each start of the stand-in browser
  // takes a second, as on a loaded two-core machine.
  options.engineStartWait = std::chrono::milliseconds(7500);
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  const struct {
    const wchar_t* mode;
    const char* step;
    HRESULT code;
    bool retried;
  } cases[] = {
      {L"refuse", "CreateCoreWebView2Environment", E_FAIL, true},
      {L"fail-environment", "CreateCoreWebView2Environment", E_ACCESSDENIED, true},
      {L"fail-controller", "CreateCoreWebView2Controller", E_FAIL, true},
      {L"invalid-state", "CreateCoreWebView2Environment", HRESULT_FROM_WIN32(ERROR_INVALID_STATE), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win::narrow(c.mode));
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", c.mode);
    notes.clear();
    auto started = createWebViewWindow(options);
    EXPECT_EQ(started.value, nullptr);
    ASSERT_TRUE(started.err);
    EXPECT_EQ(windowsCodeOf(started.err), static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(started.err.message().rfind(std::string(c.step) + " non riuscito: ", 0), 0u)
        << started.err.message();
    EXPECT_NE(started.err.message().find(started.err.cause().message()), std::string::npos);
    EXPECT_FALSE(started.err.cause().message().empty());
    EXPECT_EQ(FindWindowW(L"DarviaWebViewHost", nullptr), nullptr);
    EXPECT_FALSE(quitPending());
    if (c.retried) {
      ASSERT_GE(notes.size(), 2u);
      EXPECT_EQ(
          notes[0], started.err.message() + " (codice 0x" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(c.code));
            return std::string(hex);
          }() + "): nuovo tentativo fra 250ms");
      EXPECT_NE(notes[1].find("nuovo tentativo fra 500ms"), std::string::npos) << notes[1];
    } else {
      EXPECT_TRUE(notes.empty()) << notes[0];
    }
    if (std::wstring(c.mode) != L"fail-controller") continue;  // no environment, no browser to wait for
    win::Handle browser = browserProcess(), child = childProcess();
    for (HANDLE process : {browser.get(), child.get()}) {
      EXPECT_TRUE(process == nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
          << "the start answered while its browser still ran";
    }
  }
}

// Failures that pass (elevated hosts get "Element not found" for a while after logon): the
// environment, or the control on the same environment, is asked again after a growing pause, and
// the window starts; the log says what was retried.
TEST_F(EngineFailures, TransientFailuresWhileStartingAreRetried) {
  RUN_WITH_WINDOWS();
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  for (const auto& [mode, call, creates] :
       {std::tuple{L"element-not-found", "CreateCoreWebView2Environment", 3},
        std::tuple{L"controller-element-not-found", "CreateCoreWebView2Controller", 1}}) {
    SCOPED_TRACE(win::narrow(mode));
    engineMode(mode);
    notes.clear();
    auto window = createWebViewWindow(options);
    ASSERT_FALSE(window.err) << window.err.message();
    ASSERT_NE(window.value, nullptr);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind(std::string(call) + " non riuscito: ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("(codice 0x80070490): nuovo tentativo fra 250ms"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("(codice 0x80070490): nuovo tentativo fra 500ms"), std::string::npos) << notes[1];
    const auto lines = log();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("create ", 0) == 0; }),
        creates);
    EXPECT_GE(find("visible 1"), 0);
    window.value.reset();
  }
}

// A thread that is in the multithreaded apartment already cannot host the window: that is the
// error, with the system's code, not a missing runtime.
TEST_F(EngineFailures, NoApartmentForTheWindowIsAnErrorNotAMissingRuntime) {
  RUN_WITH_WINDOWS();
  Result<std::unique_ptr<Window>> started;
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    started = createWebViewWindow(options);
    CoUninitialize();
  }).join();
  EXPECT_EQ(started.value, nullptr);
  ASSERT_TRUE(started.err) << "reported as no WebView2";
  EXPECT_EQ(windowsCodeOf(started.err), std::optional<std::uint32_t>(0x80010106u));  // RPC_E_CHANGED_MODE
  EXPECT_EQ(started.err.message().rfind("CoInitializeEx non riuscito: ", 0), 0u) << started.err.message();
}

// The engine's processes failing while the program runs. The page's renderer: the same page again
// in the same control, a renderer that does not respond only noted; a few times at most, then the
// page is given up.
TEST_F(EngineFailures, ARendererThatFailsGetsThePageAgainAFewTimes) {
  RUN_WITH_WINDOWS();
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  int lost = 0;
  window->whenPageLost([&] { ++lost; });
  ASSERT_FALSE(bindTyped(*window, "dInfo", [] {}));
  window->setHtml("<p>pagina</p>");
  const auto navigations = [&] {
    const auto lines = log();
    return std::count(lines.begin(), lines.end(), "navigate scripts=1 <p>pagina</p>");
  };
  ASSERT_TRUE(pumpUntil([&] { return navigations() == 1; }));
  EXPECT_GE(find("failure listen"), 0);

  auto fail = hook<int (*)(int)>("fakeProcessFailed");
  EXPECT_EQ(fail(2), 1);
  EXPECT_EQ(fail(2), 1);
  EXPECT_EQ(fail(4), 1);  // a utility process: recovers on its own
  pumpUntil([start = GetTickCount64()] { return GetTickCount64() - start > 300; });
  EXPECT_EQ(navigations(), 1);
  EXPECT_EQ(notes, (std::vector<std::string>{"il processo che mostra la pagina non risponde",
                                             "un processo di servizio del browser è terminato"}));

  for (int round = 2; round <= 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(fail(1), 1);
    ASSERT_TRUE(pumpUntil(
        [&] { return navigations() == round && log().back().rfind("navigation about:blank", 0) == 0; }));
    EXPECT_EQ(notes.back(), "il processo che mostra la pagina è terminato: ricarico la pagina");
    EXPECT_EQ(log().back(), "navigation about:blank allowed");
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(fail(1), 1);
  ASSERT_TRUE(pumpUntil([&] { return lost == 1; }));
  EXPECT_EQ(navigations(), 4);
  EXPECT_EQ(notes.back(), "il browser non si riavvia: la pagina non si può più mostrare");
  int lateLost = 0;
  window->whenPageLost([&] { ++lateLost; });  // told at once: it has happened already
  EXPECT_EQ(lateLost, 1);
  window->dispatch([&] { window->terminate(); });
  window->run();
}

// The browser's own process: a new environment and control in the same window, with the data
// folder, the settings, the host functions and the page; the page's calls are answered again.
TEST_F(EngineFailures, ABrowserThatFailsIsStartedAnewWithTheFunctionsAndThePage) {
  RUN_WITH_WINDOWS();
  // Its renderer outlives it, ProcessFailed first; or the engine tells of the end first.
  for (const wchar_t* mode : {L"child-lingers", L"exit-first"}) {
    SCOPED_TRACE(win::narrow(mode));
    engineMode(mode);
    std::vector<std::string> notes;
    options.note = [&](const std::string& line) { notes.push_back(line); };
    auto window = createWebViewWindow(options).value;
    ASSERT_NE(window, nullptr);
    int lost = 0;
    window->whenPageLost([&] { ++lost; });
    ASSERT_FALSE(bindTyped(*window, "add", [](int a, int b) { return a + b; }));
    window->setHtml("<p>pagina</p>");
    ASSERT_TRUE(pumpUntil([&] { return find("navigate scripts=1 <p>pagina</p>") >= 0; }));
    win::Handle oldBrowser = browserProcess();
    ASSERT_TRUE(oldBrowser);
    const DWORD oldBrowserId = hook<DWORD (*)()>("fakeBrowserProcessId")();

    EXPECT_EQ(hook<int (*)(int)>("fakeProcessFailed")(0), 1);
    ASSERT_TRUE(pumpUntil([&] { return find("navigate scripts=2 <p>pagina</p>") >= 0; }));
    const auto lines = log();
    const auto failed = std::find(lines.begin(), lines.end(), "process failed 0");
    ASSERT_NE(failed, lines.end());
    const std::vector<std::string> after(failed, lines.end());
    const auto at = [&](const std::string& start) {
      const auto it =
          std::find_if(after.begin(), after.end(), [&](const auto& l) { return l.rfind(start, 0) == 0; });
      return it == after.end() ? -1 : static_cast<int>(it - after.begin());
    };
    EXPECT_GE(at("failure unlisten 9"), 0);
    EXPECT_GT(at("create kind=0 folder=C:\\dati\\DarviaAssistenza-WebView"), at("failure unlisten 9"));
    // The new browser starts on the data folder only once every process of the old one has gone.
    const std::string oldGone = "browser processes exited " + std::to_string(oldBrowserId);
    EXPECT_GE(at(oldGone), 0);
    EXPECT_GT(at("create kind=0"), at(oldGone));
    EXPECT_GT(at("devtools 0"), at("create kind=0"));
    EXPECT_GT(at("detectscale 0"), at("create kind=0"));
    EXPECT_GT(at("failure listen"), at("create kind=0"));
    EXPECT_GT(at("addscript"), at("failure listen"));
    EXPECT_GT(at("navigate scripts=2"), at("addscript"));
    EXPECT_EQ(WaitForSingleObject(oldBrowser.get(), 0), WAIT_OBJECT_0);
    win::Handle newBrowser = browserProcess();
    ASSERT_TRUE(newBrowser);
    EXPECT_EQ(WaitForSingleObject(newBrowser.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(notes, (std::vector<std::string>{"il processo del browser è terminato: riavvio il browser",
                                               "browser riavviato: ricarico la pagina"}));

    EXPECT_EQ(pageMessage(LR"({"id":7,"name":"add","args":[2,3]})"), S_OK);
    window->dispatch([&] { window->terminate(); });
    window->run();
    EXPECT_GE(find("execute window.__darviaHost&&window.__darviaHost.settle(7,true,5);"), 0);
    EXPECT_EQ(lost, 0);
    window.reset();
    EXPECT_EQ(WaitForSingleObject(newBrowser.get(), 20000), WAIT_OBJECT_0);
  }
}

// An engine that cannot be started again is tried a few times, each restart after a longer pause
// (1 s, 2 s, 4 s), then the page is given up; one that fails for a reason no retry mends
// (ERROR_INVALID_STATE) is given up after the first. The window stays, and its loop ends as usual.
TEST_F(EngineFailures, ABrowserThatCannotStartAgainLosesThePage) {
  RUN_WITH_WINDOWS();
  for (const auto& [mode, restarts] :
       {std::pair{L"no-restart", 3}, std::pair{L"no-restart-invalid-state", 1}}) {
    SCOPED_TRACE(win::narrow(mode));
    engineMode(mode);
    std::vector<std::string> notes;
    options.note = [&](const std::string& line) { notes.push_back(line); };
    auto window = createWebViewWindow(options).value;
    ASSERT_NE(window, nullptr);
    int lost = 0;
    window->whenPageLost([&] { ++lost; });
    window->setHtml("<p>pagina</p>");
    ASSERT_TRUE(pumpUntil([&] { return find("navigate") >= 0; }));
    const ULONGLONG failedAt = GetTickCount64();
    EXPECT_EQ(hook<int (*)(int)>("fakeProcessFailed")(0), 1);
    // Three restarts with their pauses: longer than one pumpUntil.
    for (int round = 0; round < 6 && lost == 0; ++round) pumpUntil([&] { return lost == 1; });
    ASSERT_EQ(lost, 1);
    const ULONGLONG took = GetTickCount64() - failedAt;
    EXPECT_EQ(
        std::count_if(notes.begin(), notes.end(),
                      [](const auto& n) { return n.rfind("riavvio del browser non riuscito: ", 0) == 0; }),
        restarts);
    EXPECT_EQ(notes.back(), "il browser non si riavvia: la pagina non si può più mostrare");
    if (restarts == 3) {
      EXPECT_GE(took, 7000u) << "the restarts did not wait between attempts";
    } else {
      const auto lines = log();
      EXPECT_EQ(
          std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("create ", 0) == 0; }),
          2)
          << "retried a failure that cannot pass";
    }
    EXPECT_TRUE(IsWindow(static_cast<HWND>(window->nativeHandle())));
    window->eval("D.step({})");  // nowhere to go, and no harm
    window->dispatch([&] { window->terminate(); });
    window->run();
    EXPECT_EQ(lost, 1);
  }
}

// An Evergreen update while the program runs: the version loaded at start-up may be gone by the
// time the browser fails. The restart looks the runtime up again and starts the one now recorded.
TEST_F(EngineFailures, ARestartLooksTheRuntimeUpAgain) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  window->setHtml("<p>pagina</p>");
  ASSERT_TRUE(pumpUntil([&] { return find("navigate") >= 0; }));
  constexpr wchar_t kUpdated[] = L"121.0.2277.83";
  const fs::path updated = installEngine(knownFolder(FOLDERID_ProgramFilesX86), kUpdated);
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kUpdated);
  EXPECT_EQ(hook<int (*)(int)>("fakeProcessFailed")(0), 1);
  const auto updatedLog = [&]() -> std::string {
    HMODULE m = GetModuleHandleW(updated.c_str());
    if (m == nullptr) return {};
    auto fn = reinterpret_cast<const wchar_t* (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "fakeLog")));
    return win::narrow(fn());
  };
  ASSERT_TRUE(pumpUntil([&] {
    return updatedLog().find("navigate scripts=0 <p>pagina</p>") != std::string::npos;
  })) << "the restart did not start the updated runtime";
  EXPECT_EQ(updatedLog().rfind("create kind=0 folder=C:\\dati\\DarviaAssistenza-WebView", 0), 0u);
  const auto lines = log();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("create ", 0) == 0; }), 1);
  window->dispatch([&] { window->terminate(); });
  window->run();
}

// A page too large for the engine (NavigateToString takes about 1.5 MiB of text) is not a dead
// window without a word: the refusal is in the log.
TEST_F(EngineFailures, APageTheEngineRefusesIsLogged) {
  RUN_WITH_WINDOWS();
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  window->setHtml("<p>" + std::string(1600 * 1024, 'x') + "</p>");
  EXPECT_GE(find("navigate too large"), 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("NavigateToString non riuscito: ", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("la pagina (1638407 byte) non si carica"), std::string::npos) << notes[0];
  window->setHtml("<p>piccola</p>");
  EXPECT_GE(find("navigate scripts=0 <p>piccola</p>"), 0);
}

}  // namespace
}  // namespace darvia
