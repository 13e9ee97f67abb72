// The program's SHA-256 is Windows' CNG: the shared known answers run against it here, and a held
// installer's digest is taken through its handle with it.
#include <windows.h>

#include "acquire/download_files.h"
#include "core/system.h"
#include "core/text.h"
#include "tests/acquire/sha256_cases.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

TEST(HeldInstallerDigest, ReadsTheWholeFileThroughTheHeldHandleFromTheStart) {
  const std::string dir = joinPath({testing::systemTempDir(), "darvia-acquire-digest"});
  (void)realSystem().removeTree(dir);
  ASSERT_FALSE(realSystem().createDirectories(dir));
  const std::string path = joinPath({dir, "rustdesk-1.4.2-x86_64.msi"});
  const auto& million = testing::sha256Vector("one million a");  // many reading buffers long
  ASSERT_EQ(million.message.size(), 1000000u);
  {
    auto file = realDownloadFiles().createFile(path);
    ASSERT_TRUE(file.ok()) << file.err.message();
    ASSERT_FALSE(file.value->write(million.message));
  }
  {
    auto held = realDownloadFiles().holdInstaller(path);
    ASSERT_TRUE(held.ok()) << held.err.message();
    auto first = held.value->sha256Hex();
    ASSERT_TRUE(first.ok()) << first.err.message();
    EXPECT_EQ(first.value, million.digest);
    // Wherever the handle's position was left, the digest covers the whole content.
    LARGE_INTEGER middle{};
    middle.QuadPart = 123457;
    ASSERT_TRUE(SetFilePointerEx(held.value->nativeHandle(), middle, nullptr, FILE_BEGIN));
    EXPECT_EQ(held.value->sha256Hex().value, million.digest);
  }
  EXPECT_FALSE(realSystem().removeTree(dir));
}

}  // namespace
}  // namespace darvia
