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
#include <tuple>
#include <vector>

#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/bind.h"
#include "platform/engine_trouble.h"
#include "tests/platform/null_desktop_win.h"
#include "tests/platform/runtime_install_win.h"

namespace darvia {
namespace {

using namespace darvia::runtime_fixture;

bool quitPending() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// Runs this thread's messages until done(), with a generous bound against hanging.
bool pumpUntil(const std::function<bool()>& done) {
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

// The host against the stand-in engine, installed as a per-machine runtime. Every test starts with
// RUN_WITH_WINDOWS().
class FakeEngine : public RuntimeInstall {
 protected:
  static void SetUpTestSuite() {
    if (!testing::windowsHere()) childReport = new std::string(testing::runOnNullDesktop("FakeEngine.*"));
  }
  static void TearDownTestSuite() {
    delete childReport;
    childReport = nullptr;
  }

  void SetUp() override {
    RuntimeInstall::SetUp();
    engine = installEngine(knownFolder(FOLDERID_ProgramFilesX86), kVersion);
    recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kVersion);
    options.title = L"Darvia · Assistenza remota";
    options.dataFolder = L"C:\\dati\\DarviaAssistenza-WebView";
    if (HMODULE m = GetModuleHandleW(engine.c_str()))
      reinterpret_cast<void (*)()>(GetProcAddress(m, "fakeReset"))();
  }

  // True when this test ran in the child on the virtual desktop: its outcome there is this test's.
  static bool ranOnNullDesktop() { return testing::ranOnNullDesktop(childReport); }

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
  fs::path engine;
  WindowOptions options;
};

#define RUN_WITH_WINDOWS() \
  if (ranOnNullDesktop()) return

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
  const std::wstring folder = win::wide(joinPath({realSystem().tempDir().value, "darvia-webview-data"}));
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
    if (auto reset = hook<void (*)()>("fakeReset")) reset();  // loaded by an earlier round
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", c.mode);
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

// A failure of the engine, refusing the start at once or reporting it later, comes back with the
// engine's code and the system's text for it (an engine that is there and fails is no missing
// runtime); the half-made window is gone and nothing asks the loop to end. A failure that may pass
// was tried again within the wait, each retry in the log; ERROR_INVALID_STATE is never retried. A
// browser that ran (its environment arrived) has ended with all its processes before the start
// answers: start-up removes its data folder next.
TEST_F(FakeEngine, EngineFailureWhileStartingIsReturnedWithItsCode) {
  RUN_WITH_WINDOWS();
  options.engineStartWait = std::chrono::seconds(2);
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
TEST_F(FakeEngine, TransientFailuresWhileStartingAreRetried) {
  RUN_WITH_WINDOWS();
  std::vector<std::string> notes;
  options.note = [&](const std::string& line) { notes.push_back(line); };
  for (const auto& [mode, call, creates] :
       {std::tuple{L"element-not-found", "CreateCoreWebView2Environment", 3},
        std::tuple{L"controller-element-not-found", "CreateCoreWebView2Controller", 1}}) {
    SCOPED_TRACE(win::narrow(mode));
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", mode);
    if (auto reset = hook<void (*)()>("fakeReset")) reset();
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
TEST_F(FakeEngine, NoApartmentForTheWindowIsAnErrorNotAMissingRuntime) {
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

// The engine's processes failing while the program runs. The page's renderer: the same page again
// in the same control, a renderer that does not respond only noted; a few times at most, then the
// page is given up.
TEST_F(FakeEngine, ARendererThatFailsGetsThePageAgainAFewTimes) {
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
TEST_F(FakeEngine, ABrowserThatFailsIsStartedAnewWithTheFunctionsAndThePage) {
  RUN_WITH_WINDOWS();
  // Its renderer outlives it, ProcessFailed first; or the engine tells of the end first.
  for (const wchar_t* mode : {L"child-lingers", L"exit-first"}) {
    SCOPED_TRACE(win::narrow(mode));
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", mode);
    if (auto reset = hook<void (*)()>("fakeReset")) reset();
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
TEST_F(FakeEngine, ABrowserThatCannotStartAgainLosesThePage) {
  RUN_WITH_WINDOWS();
  for (const auto& [mode, restarts] :
       {std::pair{L"no-restart", 3}, std::pair{L"no-restart-invalid-state", 1}}) {
    SCOPED_TRACE(win::narrow(mode));
    SetEnvironmentVariableW(L"DARVIA_FAKE_WEBVIEW2", mode);
    if (auto reset = hook<void (*)()>("fakeReset")) reset();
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
TEST_F(FakeEngine, ARestartLooksTheRuntimeUpAgain) {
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
TEST_F(FakeEngine, APageTheEngineRefusesIsLogged) {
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
