#include "platform/webview2_loader_win.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(win::loadWebView2Engine(), nullptr);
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

}  // namespace
}  // namespace darvia
