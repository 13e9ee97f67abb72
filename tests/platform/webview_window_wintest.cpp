#include "platform/webview_host_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/bind.h"
#include "platform/engine_trouble.h"
#include "tests/platform/fake_engine_win.h"
#include "tests/platform/null_desktop_win.h"
#include "tests/platform/runtime_install_win.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

using namespace darvia::runtime_fixture;
using namespace darvia::host_fixture;

inline constexpr char kWindowSuite[] = "FakeEngine";
using FakeEngine = FakeEngineTest<kWindowSuite>;

TEST_F(FakeEngine, StartsWithTheOptionsAndListensBeforeAnyPage) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(quitPending());
  EXPECT_EQ(find("create kind=0 folder=C:\\dati\\DarviaAssistenza-WebView options=(default)"), 0);
  EXPECT_GE(find("devtools 0"), 0);
  EXPECT_GE(find("contextmenus 0"), 0);
  EXPECT_GE(find("acceleratorkeys 0"), 0);
  EXPECT_GE(find("listen"), 0);
  EXPECT_GE(find("visible 1"), 0);
  EXPECT_GE(find("bounds 0 0 540 640"), 0);
  EXPECT_EQ(find("navigate"), -1);

  wchar_t title[64];
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Darvia · Assistenza remota");
  const auto style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(style & WS_VISIBLE);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 540);
  EXPECT_EQ(client.bottom, 640);

  // Activation hands the focus to the page.
  SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_GE(find("focus 0"), 0);
}

TEST_F(FakeEngine, DeveloperModeKeepsTheEnginesDefaultsAndNoAutoFocus) {
  RUN_WITH_WINDOWS();
  options.debug = true;
  options.autoFocus = false;
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  SendMessageW(static_cast<HWND>(window->nativeHandle()), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(find("devtools"), -1);
  EXPECT_EQ(find("contextmenus"), -1);
  EXPECT_EQ(find("acceleratorkeys"), -1);
  EXPECT_EQ(find("focus"), -1);
}

// Start-up binds its functions and loads the page at once; the page is loaded only after the
// engine has put every function's script in place.
TEST_F(FakeEngine, PageLoadsOnlyAfterItsFunctionsAreInPlace) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(bindTyped(*window, "dStart", [] { return true; }));
  EXPECT_FALSE(bindTyped(*window, "dInfo", [] { return std::string("x"); }));
  EXPECT_TRUE(bindTyped(*window, "dInfo", [] {}));  // already bound
  window->setHtml("<p>ciao</p>");
  EXPECT_EQ(find("navigate"), -1);
  ASSERT_TRUE(pumpUntil([&] { return find("navigate") >= 0; }));
  EXPECT_GE(find("navigate scripts=2 <p>ciao</p>"), 0);
  auto script = hook<const wchar_t* (*)(int)>("fakeScript");
  ASSERT_NE(script(1), nullptr);
  EXPECT_NE(std::wstring(script(1)).find(L"\"dInfo\""), std::wstring::npos);
  window->setHtml("<p>due</p>");  // nothing awaited now: at once
  EXPECT_GE(find("navigate scripts=2 <p>due</p>"), 0);
}

// A page call runs its function and is answered behind the tasks queued before it; messages that
// are not calls are ignored.
TEST_F(FakeEngine, PageCallsAreAnsweredInOrderWithTheOtherTasks) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  int runs = 0;
  int insideEvent = 0;
  ASSERT_FALSE(bindTyped(*window, "add", [&](int a, int b) {
    ++runs;
    // Not within the engine's WebMessageReceived, which waits for the host (dCopy may wait for
    // the clipboard): the call is queued and runs from the loop.
    insideEvent += hook<int (*)()>("fakeHandlingMessage")();
    return a + b;
  }));
  // Dispatched from another thread; every call into the engine is still made on the UI thread.
  std::thread([&] { window->dispatch([&] { window->eval("D.step(0)"); }); }).join();
  EXPECT_EQ(pageMessage(LR"({"id":1,"name":"add","args":[2,3]})"), S_OK);
  EXPECT_EQ(pageMessage(LR"("not a call")"), S_OK);
  EXPECT_EQ(pageMessage(LR"({"id":2,"name":"add","args":["2",3]})"), S_OK);
  window->dispatch([&] { window->terminate(); });
  window->run();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(insideEvent, 0);
  EXPECT_EQ(find("wrong thread"), -1);
  const int first = find("execute D.step(0)");
  const int answer = find("execute window.__darviaHost&&window.__darviaHost.settle(1,true,5);");
  const int rejected = find("execute window.__darviaHost&&window.__darviaHost.settle(2,false,");
  ASSERT_GE(first, 0);
  EXPECT_GT(answer, first);
  EXPECT_GT(rejected, answer);
  const auto lines = log();
  EXPECT_EQ(std::count_if(lines.begin() + rejected + 1, lines.end(),
                          [](const std::string& line) { return line.rfind("execute", 0) == 0; }),
            0)
      << "an answer to the message that is not a call";
}

// Only our own document (loaded from a string: about:blank) may call the host; a page that got
// into the window some other way (a dropped file, a link) is not answered.
TEST_F(FakeEngine, OnlyOurOwnDocumentCanCallTheHost) {
  RUN_WITH_WINDOWS();
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  std::vector<int> calls;
  ASSERT_FALSE(bindTyped(*window, "add", [&](int a, int b) {
    calls.push_back(a + b);
    return a + b;
  }));
  for (const wchar_t* source : {L"file:///C:/Users/utente/Downloads/pagina.html", L"https://example.com/",
                                L"about:blank#x", L"", L"data:text/html,x"}) {
    EXPECT_EQ(pageMessage(LR"({"id":1,"name":"add","args":[1,1]})", source), S_OK);
  }
  EXPECT_EQ(pageMessage(LR"({"id":2,"name":"add","args":[2,3]})"), S_OK);
  window->dispatch([&] { window->terminate(); });
  window->run();
  EXPECT_EQ(calls, std::vector<int>{5});
  // Dropped, but not silently: an engine that named our own document differently would otherwise
  // leave a dead page and an empty log. Once, not for every message.
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "messaggio della pagina ignorato: viene da "
                       "\"file:///C:/Users/utente/Downloads/pagina.html\", non da about:blank"}));
  EXPECT_EQ(find("execute window.__darviaHost&&window.__darviaHost.settle(1,"), -1);
  EXPECT_GE(find("execute window.__darviaHost&&window.__darviaHost.settle(2,true,5);"), 0);
}

TEST_F(FakeEngine, FixedSizeSetsTheClientAreaWithoutSizingFrame) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  RECT before{};
  GetWindowRect(hwnd, &before);
  window->setSize(300, 200, SizeHint::Fixed);
  RECT client{}, after{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  const auto style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_GE(find("bounds 0 0 300 200"), 0);
}

// The user's text size as Windows keeps it, for one test.
class TextSize {
 public:
  explicit TextSize(DWORD percent) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", 0, nullptr, 0, KEY_SET_VALUE,
                    nullptr, &key_, nullptr);
    if (key_ != nullptr)
      RegSetValueExW(key_, L"TextScaleFactor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&percent),
                     sizeof percent);
  }
  ~TextSize() {
    if (key_ == nullptr) return;
    RegDeleteValueW(key_, L"TextScaleFactor");
    RegCloseKey(key_);
  }
  TextSize(const TextSize&) = delete;
  TextSize& operator=(const TextSize&) = delete;

 private:
  HKEY key_ = nullptr;
};

// The page is laid out for 540 × 640 CSS pixels: whatever client area the window is fitted to, and
// whatever the user's text size, the engine lays it out at exactly that size, and the user cannot
// zoom it away.
TEST_F(FakeEngine, ThePageGetsItsOwnSizeInAnyClientAreaAndTextSize) {
  RUN_WITH_WINDOWS();
  auto viewport = hook<bool (*)(int*, int*, int*)>("fakeViewport");
  const struct {
    DWORD textPercent;
    int width, height;  // client area
  } cases[] = {{100, 540, 640}, {125, 540, 640}, {150, 550, 653}, {100, 523, 620}, {225, 405, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.textPercent) + "% " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    TextSize text(c.textPercent);
    if (auto reset = hook<void (*)()>("fakeReset")) reset();
    auto window = createWebViewWindow(options).value;
    ASSERT_NE(window, nullptr);
    window->setSize(c.width, c.height, SizeHint::Fixed);
    EXPECT_GE(find("zoomcontrol 0"), 0);
    EXPECT_GE(find("detectscale 0"), 0);
    int w = 0, h = 0, milli = 0;
    ASSERT_TRUE(viewport(&w, &h, &milli));
    EXPECT_EQ(w, 540);
    EXPECT_TRUE(h == 640 || h == 641) << h;  // the window's truncation may leave a pixel more
    // Drawn with the client area's device pixels per CSS pixel: sharp, not stretched.
    EXPECT_NEAR(milli, 1000.0 * c.width / 540, 1.0);
    // The rasterization scale as Microsoft documents it: the DPI scale (96 dpi here) times the text's.
    char scale[32];
    std::snprintf(scale, sizeof scale, "scale %.6g", c.textPercent / 100.0);
    EXPECT_GE(find(scale), 0) << scale;
    window.reset();
  }
}

// The user changing the text size while the program runs: Windows tells of it as a changed setting;
// the page is scaled anew at once and the window's owner is told, to fit the window to it. Any other
// setting changes nothing.
TEST_F(FakeEngine, ANewTextSizeWhileRunningScalesThePageAndTellsTheOwner) {
  RUN_WITH_WINDOWS();
  TextSize before(100);
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  int told = 0;
  window->whenTextScaleChanged([&] {
    ++told;
    window->setSize(594, 704, SizeHint::Fixed);  // what the owner's fitting might make of it
  });
  SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"WindowMetrics"));
  EXPECT_EQ(told, 0) << "the text size has not changed";
  {
    TextSize bigger(150);
    SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"WindowMetrics"));
    EXPECT_EQ(told, 1);
    EXPECT_GE(find("scale 1.5"), 0);
    int w = 0, h = 0, milli = 0;
    ASSERT_TRUE(hook<bool (*)(int*, int*, int*)>("fakeViewport")(&w, &h, &milli));
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(milli, 1100);  // the client area's device pixels per CSS pixel
  }
}

// Dragged to a monitor of another DPI, the window takes the size Windows suggests and the page keeps
// its size in CSS pixels.
TEST_F(FakeEngine, ADpiChangeResizesTheWindowAndKeepsThePageSize) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  window->setSize(432, 512, SizeHint::Fixed);  // 540 × 640 shrunk to a low screen
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  RECT client{};
  GetClientRect(hwnd, &client);
  const int frameX = (outer.right - outer.left) - client.right;
  const int frameY = (outer.bottom - outer.top) - client.bottom;
  RECT suggested{100, 50, 100 + 540 + frameX, 50 + 640 + frameY};  // the same at 120 dpi
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  GetWindowRect(hwnd, &now);
  EXPECT_EQ(now.left, 100);
  EXPECT_EQ(now.top, 50);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 540);
  EXPECT_EQ(client.bottom, 640);
  int w = 0, h = 0, milli = 0;
  ASSERT_TRUE(hook<bool (*)(int*, int*, int*)>("fakeViewport")(&w, &h, &milli));
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 640);
  // A monitor change the engine would otherwise follow on its own changes nothing.
  TextSize text(150);
  hook<void (*)()>("fakeMonitorChanged")();
  ASSERT_TRUE(hook<bool (*)(int*, int*, int*)>("fakeViewport")(&w, &h, &milli));
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 640);
}

// Closing the window (close button, Alt+F4, destroy()) ends the loop and lets go of the page.
TEST_F(FakeEngine, ClosingEndsTheLoopAndRemovesTheListener) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  window->destroy();
  window->run();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_GE(find("unlisten 42"), 0);
  EXPECT_GE(find("close"), 0);
  EXPECT_EQ(pageMessage(LR"({"id":1,"name":"x","args":[]})"), E_FAIL);
  window->eval("D.late()");  // after the close: nothing happens
  EXPECT_EQ(find("execute"), -1);
  window.reset();
}

// When the loop ends (the page's dClose, the window closed) the browser is closed at once, and the
// end waits until its process has exited: like the real one, it holds files in its data folder a
// little while after its control has closed, and shutdown removes the folder right after the loop.
TEST_F(FakeEngine, TheLoopEndsOnlyOnceTheBrowserHasExitedSoItsDataFolderCanGo) {
  RUN_WITH_WINDOWS();
  const std::wstring folder = win::wide(joinPath({testing::systemTempDir(), "darvia-webview-data"}));
  (void)realSystem().removeTree(win::narrow(folder));
  options.dataFolder = folder;
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  win::Handle browser = browserProcess();
  ASSERT_TRUE(browser);
  win::Handle child = childProcess();
  ASSERT_TRUE(child);
  ASSERT_NE(GetFileAttributesW((folder + L"\\lockfile").c_str()), INVALID_FILE_ATTRIBUTES) << log()[0];
  EXPECT_TRUE(realSystem().removeTree(win::narrow(folder))) << "the browser holds no file in its folder";
  window->terminate();
  window->run();
  EXPECT_GE(find("close"), 0);
  EXPECT_EQ(WaitForSingleObject(browser.get(), 0), WAIT_OBJECT_0) << "the loop ended before the browser";
  // The browser's child outlives it, holding its own file: the end waits for the engine's word that
  // every process has gone.
  EXPECT_EQ(WaitForSingleObject(child.get(), 0), WAIT_OBJECT_0)
      << "the loop ended before the browser's child";
  EXPECT_GE(find("exit unlisten 11"), 0);
  const Error removed = realSystem().removeTree(win::narrow(folder));
  EXPECT_FALSE(removed) << removed.message();
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(notes.empty());
  window.reset();
}

// An engine that does not report the end of its processes (before 1.0.992.28): the end waits for
// the browser's own process, as far as it can see.
TEST_F(FakeEngine, WithoutTheEnginesWordTheLoopWaitsForTheBrowsersOwnProcess) {
  RUN_WITH_WINDOWS();
  SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", L"no-exit-event");
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  win::Handle browser = browserProcess();
  win::Handle child = childProcess();
  ASSERT_TRUE(browser);
  window->terminate();
  window->run();
  EXPECT_EQ(find("exit listen"), -1);
  EXPECT_EQ(WaitForSingleObject(browser.get(), 0), WAIT_OBJECT_0) << "the loop ended before the browser";
  EXPECT_TRUE(notes.empty());
  window.reset();
  EXPECT_EQ(WaitForSingleObject(child.get(), 20000), WAIT_OBJECT_0);  // gone before the next test
}

// An engine that never completes the environment or the control (elevated hosts have seen that):
// after the wait the start fails with the call that got no answer, the window goes, and nothing
// asks the loop to end.
TEST_F(FakeEngine, AnEngineThatNeverAnswersFailsTheStartAfterTheWait) {
  RUN_WITH_WINDOWS();
  // Long enough for the fake's browser process to start on a loaded machine, so that only the
  // call that never answers runs out of it.
  options.engineStartWait = std::chrono::seconds(5);
  for (const auto& [mode, call] : {std::pair{L"silent-environment", "CreateCoreWebView2Environment"},
                                   std::pair{L"silent-controller", "CreateCoreWebView2Controller"}}) {
    SCOPED_TRACE(win::narrow(mode));
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", mode);
    auto started = createWebViewWindow(options);
    EXPECT_EQ(started.value, nullptr);
    ASSERT_TRUE(started.err);
    EXPECT_EQ(windowsCodeOf(started.err), std::optional<std::uint32_t>(kEngineNoAnswer));
    EXPECT_EQ(started.err.message().rfind(std::string(call) + " senza risposta dopo 5s: ", 0), 0u)
        << started.err.message();
    EXPECT_EQ(FindWindowW(L"DarviaWebViewHost", nullptr), nullptr);
    EXPECT_FALSE(quitPending());
  }
}

// A browser that has not exited within the wait does not hold the program up: the end is noted for
// the log and the program goes on (its data folder may then stay).
TEST_F(FakeEngine, ABrowserStillRunningAfterTheWaitIsNotedAndLeftBehind) {
  RUN_WITH_WINDOWS();
  SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", L"browser-lingers");  // exits 4 s after the close
  options.browserExitWait = std::chrono::milliseconds(300);
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  win::Handle browser = browserProcess();
  ASSERT_TRUE(browser);
  window->terminate();
  window->run();
  EXPECT_EQ(WaitForSingleObject(browser.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("non è terminato entro 300ms"), std::string::npos) << notes[0];
  window.reset();
  EXPECT_EQ(notes.size(), 1u) << "waited again";
  EXPECT_EQ(WaitForSingleObject(browser.get(), 20000), WAIT_OBJECT_0);  // gone before the next test
}

// Only our own page is ever loaded: the navigation of each of our NavigateToString calls goes
// ahead, every other one (a dropped file, a link, a script) is cancelled, before, between and after.
TEST_F(FakeEngine, OnlyOurOwnPageNavigates) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  const wchar_t* others[] = {L"file:///C:/Users/utente/Downloads/pagina.html", L"https://example.com/",
                             L"about:blank", L"data:text/html,x"};
  EXPECT_EQ(navigationStarting(others[0]), 1);
  window->setHtml("<p>uno</p>");
  ASSERT_TRUE(pumpUntil([&] { return find("navigation about:blank") >= 0; }));
  EXPECT_GE(find("navigation about:blank allowed"), 0);
  for (const wchar_t* uri : others) EXPECT_EQ(navigationStarting(uri), 1) << win::narrow(uri);
  window->setHtml("<p>due</p>");
  ASSERT_TRUE(pumpUntil([&] { return log().back().rfind("navigation about:blank", 0) == 0; }));
  EXPECT_EQ(log().back(), "navigation about:blank allowed");
  for (const wchar_t* uri : others) EXPECT_EQ(navigationStarting(uri), 1) << win::narrow(uri);
  window.reset();
  EXPECT_GE(find("navigation unlisten 7"), 0);
}

// Files or text dragged in from outside never land in the page, also in developer mode; an engine
// without the setting still starts.
TEST_F(FakeEngine, ExternalDropsAreOffWhereTheEngineHasTheSetting) {
  RUN_WITH_WINDOWS();
  const struct {
    const wchar_t* mode;
    bool debug;
    bool dropsTurnedOff;
  } cases[] = {{L"", false, true}, {L"", true, true}, {L"older", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::narrow(c.mode) + (c.debug ? " debug" : ""));
    engineMode(c.mode);
    options.debug = c.debug;
    auto window = createWebViewWindow(options).value;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(find("externaldrop 0") >= 0, c.dropsTurnedOff);
    EXPECT_EQ(find("externaldrop 1"), -1);
    EXPECT_GE(find("navigation listen"), 0);
    window.reset();
  }
}

// The owner destroying the window (shutdown, a failed start) cleans up and leaves no quit
// message behind, which would end the next message box at once.
TEST_F(FakeEngine, DestroyingTheObjectCleansUpQuietly) {
  RUN_WITH_WINDOWS();
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  auto hwnd = static_cast<HWND>(window->nativeHandle());
  window.reset();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_GE(find("unlisten 42"), 0);
  EXPECT_GE(find("close"), 0);
  EXPECT_FALSE(quitPending());
}

// The user closing the window while the engine starts: no failure, a window without a page whose
// loop ends at once.
TEST_F(FakeEngine, ClosedWhileStartingGivesAWindowWhoseLoopEndsAtOnce) {
  RUN_WITH_WINDOWS();
  SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", L"close-while-starting");
  auto window = createWebViewWindow(options).value;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->nativeHandle(), nullptr);
  EXPECT_FALSE(bindTyped(*window, "dClose", [] {}));
  window->setHtml("<p>x</p>");
  window->setSize(10, 10, SizeHint::Fixed);
  window->run();
  EXPECT_EQ(find("navigate"), -1);
  EXPECT_FALSE(quitPending());
}

}  // namespace
}  // namespace darvia
