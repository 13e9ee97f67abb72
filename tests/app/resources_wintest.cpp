/*
 * Checks the resources embedded in the built program against fixed expectations. A fixture maps
 * the executable as data before each test and frees it afterwards; the tests share that one module
 * handle. They either enumerate the type and id numbers present or copy out one resource's bytes,
 * which the text searches and the little- and big-endian readers then pick apart. The common
 * controls test goes further and activates the manifest, to see which library the loader picks
 * under it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace darvia {
namespace {

constexpr WORD kEnglishUS = 1033;

// Takes the running test's own path and swaps its file name, so the program must sit in the same
// directory as the test executable.
std::wstring programPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/")) + L"\\DarviaAssistenza.exe";
}

// The built program, loaded as data only.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapping as data runs none of the program's code and needs no elevation, although its
    // manifest asks for an administrator.
    module = LoadLibraryExW(programPath().c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "DarviaAssistenza.exe not loadable";
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test body but not TearDown, so the handle can still be
    // null here.
    if (module != nullptr) FreeLibrary(module);
  }

  // The bytes of a resource in US English; empty when there is none.
  std::string resource(WORD type, WORD id) {
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), kEnglishUS);
    if (found == nullptr) return {};
    const DWORD size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    // Resource data has no terminator and may contain zero bytes, so the size is passed
    // explicitly. The copy stays valid after the module is freed.
    return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
  }

  // type → the numeric ids under it
  std::map<WORD, std::set<WORD>> inventory() {
    std::map<WORD, std::set<WORD>> all;
    EnumResourceTypesW(
        module,
        [](HMODULE m, LPWSTR type, LONG_PTR param) -> BOOL {
          // The callbacks capture nothing, so that they convert to plain function pointers; the
          // containers reach them through the LONG_PTR parameter.
          auto& all = *reinterpret_cast<std::map<WORD, std::set<WORD>>*>(param);
          // A numeric id is carried in the pointer value itself. A textual name would be a real
          // pointer, which the cast below cuts to 16 meaningless bits, so it is reported as a
          // failure.
          EXPECT_TRUE(IS_INTRESOURCE(type)) << "resource type by name";
          auto& ids = all[static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type))];
          EnumResourceNamesW(
              m, type,
              [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
                EXPECT_TRUE(IS_INTRESOURCE(name)) << "resource named by text";
                reinterpret_cast<std::set<WORD>*>(p)->insert(
                    static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
                return TRUE;
              },
              reinterpret_cast<LONG_PTR>(&ids));
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&all));
    return all;
  }

  HMODULE module = nullptr;
};

// Copies the bytes because the offset may be unaligned; the result is right because Windows runs
// little-endian. No reader here checks bounds, so callers assert the size first.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}
std::uint32_t be32(const std::string& s, std::size_t at) {
  // Unsigned bytes keep values from 0x80 up from being sign-extended. The bytes 00 00 01 00 give
  // 256.
  const auto* b = reinterpret_cast<const unsigned char*>(s.data() + at);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

TEST_F(ProgramResources, ManifestIconGroupAndNineIconsOnly) {
  const std::map<WORD, std::set<WORD>> expected = {
      {24, {1}},                           // RT_MANIFEST
      {14, {2}},                           // RT_GROUP_ICON
      {3, {3, 4, 5, 6, 7, 8, 9, 10, 11}},  // RT_ICON
  };
  EXPECT_EQ(inventory(), expected);  // in particular no RT_VERSION (16)
}

TEST_F(ProgramResources, ManifestAsksForAdministratorPerMonitorV2AndWindows10) {
  const std::string manifest = resource(24, 1);
  for (
      const char* part : {
          R"(<assemblyIdentity name="Darvia.Assistenza" version="1.0.0.0" processorArchitecture="amd64" type="win32"/>)",
          "<description>Darvia - Assistenza remota</description>",
          R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)",
          R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
          R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
          R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
      }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // The second search starts one character past the first match, so any further mention fails the
  // test.
  EXPECT_EQ(manifest.find("supportedOS", manifest.find("supportedOS") + 1), std::string::npos)
      << "one OS only";
}

// The confirmation is a task dialog, which only version 6 of the common controls has: the manifest
// asks for it, and with the program's manifest in force comctl32.dll from the system folder
// offers TaskDialogIndirect.
TEST_F(ProgramResources, ManifestBringsTheCommonControlsWithTheTaskDialog) {
  EXPECT_NE(resource(24, 1).find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"),
            std::string::npos);
  const std::wstring program = programPath();
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = program.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE manifest = CreateActCtxW(&context);
  ASSERT_NE(manifest, INVALID_HANDLE_VALUE) << GetLastError();
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(manifest, &cookie));
  // The loader consults the context active on this thread, so the library must be loaded between
  // activation and deactivation. The checks from here on are non-fatal, so the context is still
  // deactivated and released.
  HMODULE controls = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  EXPECT_NE(controls, nullptr);
  if (controls != nullptr) {
    EXPECT_NE(GetProcAddress(controls, "TaskDialogIndirect"), nullptr);
    FreeLibrary(controls);
  }
  DeactivateActCtx(0, cookie);
  ReleaseActCtx(manifest);
}

TEST_F(ProgramResources, IconGroupListsNineRgbaPngImagesInOrder) {
  const std::string group = resource(14, 2);
  // A 6-byte header and nine 14-byte entries, 132 bytes in all. The entry at index 2 starts at 34
  // and holds its icon id at 46.
  ASSERT_EQ(group.size(), 6u + 9 * 14);
  EXPECT_EQ(le16(group, 0), 0);  // reserved
  EXPECT_EQ(le16(group, 2), 1);  // icons, not cursors
  ASSERT_EQ(le16(group, 4), 9);
  const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::size_t e = 6 + 14 * i;
    const int side = sizes[i] % 256;  // 256 is written as 0
    EXPECT_EQ(static_cast<unsigned char>(group[e]), side);
    EXPECT_EQ(static_cast<unsigned char>(group[e + 1]), side);
    EXPECT_EQ(le16(group, e + 4), 1);   // planes
    EXPECT_EQ(le16(group, e + 6), 32);  // bits per pixel
    const WORD id = le16(group, e + 12);
    EXPECT_EQ(id, 3 + i);
    const std::string png = resource(3, id);
    EXPECT_EQ(le32(group, e + 8), png.size());
    // The 8-byte PNG signature plus the whole IHDR chunk: length 4, type 4, data 13, checksum 4.
    // The reads below stay within it.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), static_cast<std::uint32_t>(sizes[i]));  // width
    EXPECT_EQ(be32(png, 20), static_cast<std::uint32_t>(sizes[i]));  // height
    EXPECT_EQ(png[24], 8);                                           // bits per channel
    EXPECT_EQ(png[25], 6);                                           // RGBA
  }
}

}  // namespace
}  // namespace darvia
