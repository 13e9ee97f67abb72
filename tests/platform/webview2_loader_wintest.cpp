#include "platform/webview2_loader_win.h"

#include <gtest/gtest.h>

#include "platform/engine_trouble.h"
#include "platform/webview_host_win.h"
#include "tests/platform/runtime_install_win.h"

namespace darvia {
namespace {

using namespace darvia::runtime_fixture;

// Under Wine no WebView2 runtime is installed: the host says so at once and leaves no window. A
// copy of the engine next to the program is not taken for one.
TEST_F(RuntimeInstall, NoRuntimeGivesNoWindow) {
  ASSERT_TRUE(fs::exists(builtEngine()));
  EXPECT_TRUE(win::findWebView2Engine().empty());
  const auto engine = win::loadWebView2Engine();
  EXPECT_EQ(engine.value, nullptr);
  EXPECT_FALSE(engine.err);
  WindowOptions options;
  options.title = L"Darvia · Assistenza remota";
  EXPECT_EQ(createWebViewWindow(options).value, nullptr);
  EXPECT_EQ(FindWindowW(L"DarviaWebViewHost", nullptr), nullptr);
}

TEST_F(RuntimeInstall, PerMachineRuntimeIsFoundInEitherRegistryView) {
  const fs::path dll = installEngine(knownFolder(FOLDERID_ProgramFilesX86), kVersion);
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kVersion);
  EXPECT_TRUE(fs::equivalent(win::findWebView2Engine(), dll));
  forgetVersions();
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kVersion);
  EXPECT_TRUE(fs::equivalent(win::findWebView2Engine(), dll));
}

// A version recorded without its engine on disk is no runtime, and a per-user runtime (a folder
// the user can write, under the user's profile) is never used by this elevated program.
TEST_F(RuntimeInstall, MissingEngineAndPerUserRuntimesAreRefused) {
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"121.0.0.1");
  EXPECT_TRUE(win::findWebView2Engine().empty());
  forgetVersions();
  const fs::path local = knownFolder(FOLDERID_LocalAppData);
  ASSERT_FALSE(local.empty());
  installEngine(local, kVersion);
  recordVersion(HKEY_CURRENT_USER, 0, kVersion);
  EXPECT_TRUE(win::findWebView2Engine().empty());
  EXPECT_EQ(createWebViewWindow(WindowOptions{}).value, nullptr);
}

// The bootstrapper started without elevation installs the runtime for the user alone (HKCU, a
// folder in the profile). It is still never loaded, but it is no missing runtime either: the user,
// who has just installed it, is told to install it for the computer, elevated. A per-machine runtime
// beside it is used as always.
TEST_F(RuntimeInstall, APerUserRuntimeAloneIsRefusedWithWhatToDo) {
  const fs::path local = knownFolder(FOLDERID_LocalAppData);
  ASSERT_FALSE(local.empty());
  installEngine(local, kVersion);
  recordVersion(HKEY_CURRENT_USER, 0, kVersion);

  const auto engine = win::loadWebView2Engine();
  EXPECT_EQ(engine.value, nullptr);
  ASSERT_TRUE(engine.err);
  EXPECT_EQ(windowsCodeOf(engine.err), std::optional<std::uint32_t>(kRuntimeForUserOnly));
  for (const char* part : {"solo per questo utente", "120.0.2210.91", "Esegui come amministratore",
                           "programma di installazione offline"}) {
    EXPECT_NE(engine.err.message().find(part), std::string::npos) << part << ": " << engine.err.message();
  }
  WindowOptions options;
  options.title = L"Darvia · Assistenza remota";
  const auto window = createWebViewWindow(options);
  EXPECT_EQ(window.value, nullptr);
  EXPECT_EQ(window.err.message(), engine.err.message());
  EXPECT_EQ(FindWindowW(L"DarviaWebViewHost", nullptr), nullptr);

  // Too old a per-user runtime is no runtime at all; a per-machine one beside it wins.
  recordVersion(HKEY_CURRENT_USER, 0, L"90.0.818.66");
  EXPECT_FALSE(win::loadWebView2Engine().err);
  recordVersion(HKEY_CURRENT_USER, 0, kVersion);
  installEngine(knownFolder(FOLDERID_ProgramFilesX86), kVersion);
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kVersion);
  const auto machine = win::loadWebView2Engine();
  EXPECT_FALSE(machine.err) << machine.err.message();
  EXPECT_NE(machine.value, nullptr);
}

// A runtime whose engine lacks the entry point this host calls (it is not documented, and another
// runtime may not have it) is no missing WebView2: starting fails with the export named and the
// runtime called incompatible.
TEST_F(RuntimeInstall, RuntimeWithoutTheEntryPointIsAnEngineFailureNamingIt) {
  const wchar_t version[] = L"125.0.0.7";
  const fs::path dll = engineIn(knownFolder(FOLDERID_ProgramFilesX86), version);
  std::error_code ec;
  fs::create_directories(dll.parent_path(), ec);
  fs::remove(dll, ec);  // a copy left by an earlier run
  // Any DLL without the export stands for such an engine.
  ASSERT_TRUE(fs::copy_file(knownFolder(FOLDERID_System) / L"version.dll", dll, ec)) << ec.message();
  recordVersion(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, version);

  const auto engine = win::loadWebView2Engine();
  EXPECT_EQ(engine.value, nullptr);
  ASSERT_TRUE(engine.err);
  EXPECT_EQ(windowsCodeOf(engine.err), std::optional<std::uint32_t>(kEngineIncompatible));
  EXPECT_NE(engine.err.message().find("CreateWebViewEnvironmentWithOptionsInternal"), std::string::npos)
      << engine.err.message();
  // Updating cannot bring the entry point back: the runtime is said to be incompatible instead.
  EXPECT_NE(engine.err.message().find("non è compatibile"), std::string::npos) << engine.err.message();
  EXPECT_EQ(engine.err.message().find("aggiorna"), std::string::npos) << engine.err.message();

  WindowOptions options;
  options.title = L"Darvia · Assistenza remota";
  const auto window = createWebViewWindow(options);
  EXPECT_EQ(window.value, nullptr);
  ASSERT_TRUE(window.err);
  EXPECT_EQ(window.err.message(), engine.err.message());
  EXPECT_EQ(FindWindowW(L"DarviaWebViewHost", nullptr), nullptr);
}

}  // namespace
}  // namespace darvia
