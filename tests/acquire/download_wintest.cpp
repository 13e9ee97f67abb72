#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "acquire/download.h"
#include "acquire/hash.h"
#include "acquire/release_digest.h"
#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "tests/acquire/fixture_win.h"
#include "tests/support/temp_dir_win.h"
#include "tests/support/unix_link_win.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;
using testing::jsonRoute;
using testing::onlyLocalhost;
using testing::patternBytes;
using testing::serverUrl;

std::string sha256Of(std::string_view bytes) {
  auto digest = sha256Hex(bytes);
  EXPECT_TRUE(digest.ok()) << digest.err.message();
  return digest.value;
}

// Downloads through WinHTTP from the local server, which stands in for GitHub: the release
// document travels in the API address, the assets live below the download prefix.
class DownloadOverHttps : public ::testing::Test {
 protected:
  // Downloads land in new folders inside the protected "<ProgramData>\Darvia"; the ones this test
  // made go at the end, failed downloads' folders included.
  void SetUp() override {
    if (testing::kitWithoutServer()) GTEST_SKIP() << "no HTTPS test server on this machine (no-https-server)";
    ASSERT_FALSE(base.empty()) << "the HTTPS test server is not running (ctest sets it up)";
    before = installerFolders();
  }
  void TearDown() override {
    for (const std::string& name : installerFolders()) {
      if (!before.count(name)) (void)win::removeTreeNoFollow(win::wide(joinPath({parent, name})));
    }
  }

  std::set<std::string> installerFolders() {
    std::set<std::string> names;
    auto entries = realSystem().listDir(parent);
    if (!entries.ok()) return names;
    for (const DirEntry& e : entries.value) {
      if (e.name.rfind("darvia-rustdesk-", 0) == 0) names.insert(e.name);
    }
    return names;
  }

  std::string prefix() const { return base + "/rustdesk/rustdesk/releases/download/"; }

  std::string release(const std::string& assetRoute, std::int64_t size, const std::string& digest = "") {
    std::string asset = R"({"name": "rustdesk-1.4.2-x86_64.msi", "browser_download_url": ")" + prefix() +
                        assetRoute + R"(", "size": )" + std::to_string(size);
    if (!digest.empty()) asset += R"(, "digest": ")" + digest + "\"";
    return R"({"tag_name": "1.4.2", "assets": [{"name": "rustdesk-1.4.2-x86_64.exe"}, )" + asset + "}]}";
  }

  // The held installer's path; the hold stays in `held`.
  Result<std::string> download(const std::string& apiRoute,
                               std::chrono::nanoseconds limit = kHttpRequestLimit) {
    auto client = testing::wineClient(limit);
    Log log(realSystem());  // left closed: these runs write no log
    DownloadEnv env{*client, realRandom(), log, [this](const std::string& d) { reports.push_back(d); }};
    env.apiUrl = base + apiRoute;
    env.downloadPrefix = prefix();
    auto r = downloadInstaller(env);
    if (!r.ok()) return r.err;
    held = std::move(r.value);
    return held->path();
  }

  std::string base = serverUrl();
  std::string parent = realDownloadFiles().installerParent().value;
  std::set<std::string> before;
  std::vector<std::string> reports;
  std::unique_ptr<InstallerFile> held;
};

TEST_F(DownloadOverHttps, RedirectedAssetWithItsDigestLandsInANewTemporaryFolder) {
  const std::string bytes = patternBytes(250000);
  auto r = download(jsonRoute(release("redirect/bytes/250000", 250000, "sha256:" + sha256Of(bytes))));
  ASSERT_TRUE(r.ok()) << r.err.message();
  const std::string folder(dirName(r.value));
  EXPECT_EQ(std::string(baseName(r.value)), "rustdesk-1.4.2-x86_64.msi");
  EXPECT_EQ(std::string(dirName(folder)), parent);
  EXPECT_EQ(held->finalPath(), r.value);
  EXPECT_EQ(std::string(baseName(folder)).rfind("darvia-rustdesk-", 0), 0u);
  EXPECT_EQ(held->sha256Hex().value, sha256Of(bytes));
  held.reset();
  auto content = realSystem().readFile(r.value);
  ASSERT_TRUE(content.ok());
  EXPECT_TRUE(content.value == bytes);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "Download in corso, 100%");

  auto second = download(jsonRoute(release("bytes/1000", 1000)));
  ASSERT_TRUE(second.ok()) << second.err.message();
  EXPECT_NE(std::string(dirName(second.value)), folder);
}

TEST_F(DownloadOverHttps, FailuresOverTheWire) {
  const std::string zeros = "sha256:" + std::string(64, '0');
  const struct {
    std::string apiRoute;
    std::string message;
  } cases[] = {
      {"/status/403/Forbidden", "GitHub ha risposto 403 Forbidden"},
      {jsonRoute("<html>no</html>"),
       "risposta di GitHub non leggibile: il testo non è un documento JSON valido"},
      {jsonRoute(R"({"assets": [{"name": 1}]})"),
       "risposta di GitHub non leggibile: il valore di \"name\" non è un testo"},
      {jsonRoute(
           R"({"assets": [{"name": "rustdesk-1.0-x86_64.msi", "browser_download_url": "https://example.com/rustdesk-1.0-x86_64.msi"}]})"),
       "nell'ultima versione di RustDesk non trovo l'installer per Windows 64 bit"},
      {jsonRoute(release("status/404/Not%20Found", 10)), "download non riuscito: 404 Not Found"},
      {jsonRoute(release("truncated/5000/2000", 5000)),
       "download interrotto: risposta troncata (2000 di 5000 byte)"},
      {jsonRoute(release("unsized/6000", 5000)),
       "download interrotto: il server manda più dei 5000 byte dichiarati"},
      {jsonRoute(release("bytes/4000", 5000)), "file scaricato incompleto (4000 di 5000 byte)"},
      {jsonRoute(release("bytes/5000", 5000, zeros)),
       "il file scaricato non corrisponde all'impronta SHA-256 pubblicata da GitHub"},
  };
  for (const auto& c : cases) {
    auto r = download(c.apiRoute);
    EXPECT_EQ(r.value, "");
    EXPECT_EQ(r.err.message(), c.message);
  }
}

// An installer found beside the program, compared with the release of its version over WinHTTP: the
// tag's document comes from the test server (its query, the tag, is not looked at there).
TEST_F(DownloadOverHttps, LocalInstallerIsComparedWithItsRelease) {
  const std::string bytes = patternBytes(3000);
  auto r = download(jsonRoute(release("bytes/3000", 3000)));
  ASSERT_TRUE(r.ok()) << r.err.message();
  auto client = testing::wineClient(kReleaseLookupLimit);
  const auto check = [&](const std::string& tagUrl) { return releaseDigestCheck(*client, *held, tagUrl); };
  EXPECT_EQ(check(base + jsonRoute(release("bytes/3000", 3000, "sha256:" + sha256Of(bytes))) + "?tag=").state,
            DigestCheck::State::matches);
  EXPECT_EQ(check(base + jsonRoute(release("bytes/3000", 3000, "sha256:" + sha256Of("x"))) + "?tag=").state,
            DigestCheck::State::differs);
  const DigestCheck offline = check("https://localhost:1/repos/rustdesk/rustdesk/releases/tags/");
  EXPECT_EQ(offline.state, DigestCheck::State::unknown);
  EXPECT_EQ(offline.why.message().rfind("non riesco a contattare GitHub: ", 0), 0u) << offline.why.message();
}

TEST_F(DownloadOverHttps, UnreachableApiKeepsTheCause) {
  Log log(realSystem());
  auto client = testing::wineClient(kHttpRequestLimit);
  DownloadEnv env{*client, realRandom(), log, nullptr};
  env.apiUrl = "https://localhost:1/repos/rustdesk/rustdesk/releases/latest";
  auto r = downloadInstaller(env);
  EXPECT_EQ(r.err.message().rfind("non riesco a contattare GitHub: ", 0), 0u) << r.err.message();
  EXPECT_TRUE(windowsCodeOf(r.err).has_value());
}

TEST_F(DownloadOverHttps, AStalledDownloadEndsAtTheLimit) {
  // The server sends 3000 of 6000 bytes and then nothing more, so the last report is 50% and the
  // three-second limit ends the transfer.
  auto r = download(jsonRoute(release("stall/3000", 6000)), 3s);
  const Error timeout = httpTimeoutError(3s);
  EXPECT_EQ(r.err.message(), "download interrotto: " + timeout.message());
  EXPECT_TRUE(hasCause(r.err, timeout.message()));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "Download in corso, 50%");
}

TEST(DownloadFilesOnDisk, NewFolderOnlyOnceAndTheTargetStartsEmpty) {
  DownloadFiles& files = realDownloadFiles();
  const std::string folder = joinPath({testing::systemTempDir(), "darvia-acquire-filestest"});
  (void)realSystem().removeTree(folder);
  ASSERT_FALSE(files.createNewFolder(folder));
  EXPECT_TRUE(files.createNewFolder(folder));  // it exists now
  EXPECT_TRUE(files.createNewFolder(joinPath({folder, "missing", "child"})));

  const std::string target = joinPath({folder, "rustdesk-1.4.2-x86_64.msi"});
  for (const std::string& content : {std::string("a longer first content"), std::string("short")}) {
    auto file = files.createFile(target);
    ASSERT_TRUE(file.ok()) << file.err.message();
    EXPECT_FALSE(file.value->write(std::span<const char>(content.data(), content.size())));
    file.value.reset();
    EXPECT_EQ(realSystem().readFile(target).value, content);  // truncated, not overwritten in place
  }
  const DWORD attrs = GetFileAttributesW(win::wide(target).c_str());
  EXPECT_EQ(attrs & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(files.createFile(std::string("C:\\a\0b", 6)).err);
  EXPECT_FALSE(realSystem().removeTree(folder));
}

// The written file's identity, taken through its handle before it is closed, is the held file's
// when nothing came between; a file written again to another length, or another file put in its
// place under the same name (even with the same bytes), has another.
TEST(DownloadFilesOnDisk, TheHeldFileIsKnownToBeTheOneWritten) {
  DownloadFiles& files = realDownloadFiles();
  const std::string folder = joinPath({testing::systemTempDir(), "darvia-acquire-identity"});
  (void)realSystem().removeTree(folder);
  ASSERT_FALSE(files.createNewFolder(folder));
  const std::string target = joinPath({folder, "rustdesk-1.4.2-x86_64.msi"});
  const std::string content = patternBytes(300000);
  auto write = [&](const std::string& bytes) -> FileIdentity {
    auto file = files.createFile(target);
    EXPECT_TRUE(file.ok()) << file.err.message();
    if (!file.ok()) return {};
    EXPECT_FALSE(file.value->write(std::span<const char>(bytes.data(), bytes.size())));
    auto id = file.value->identity();
    EXPECT_TRUE(id.ok()) << id.err.message();
    return id.value;
  };
  auto heldIdentity = [&]() -> FileIdentity {
    auto held = files.holdInstaller(target);
    EXPECT_TRUE(held.ok()) << held.err.message();
    if (!held.ok()) return {};
    auto id = held.value->identity();
    EXPECT_TRUE(id.ok()) << id.err.message();
    return id.value;
  };

  const FileIdentity written = write(content);
  EXPECT_EQ(written.size, content.size());
  EXPECT_EQ(heldIdentity(), written);

  ASSERT_TRUE(realSystem().openAppend(target).value->append("X"));
  EXPECT_EQ(heldIdentity().size, content.size() + 1);
  EXPECT_NE(heldIdentity(), written);

  const std::string moved = joinPath({folder, "moved.exe"});
  ASSERT_TRUE(MoveFileW(win::wide(target).c_str(), win::wide(moved).c_str()));
  const FileIdentity other = write(content);  // a new file under the old name, the same bytes
  EXPECT_EQ(other.size, written.size);
  EXPECT_NE(other.index, written.index);
  EXPECT_NE(heldIdentity(), written);
  EXPECT_FALSE(realSystem().removeTree(folder));
}

// Installers' folders left by earlier runs go, content and all, through the parent's handle: a link
// inside one is removed as a link (or, where Wine cannot remove links, left), never followed. Only
// names of installers' folders are taken.
TEST(DownloadFilesOnDisk, InstallersFoldersAreRemovedWithoutFollowingLinks) {
  DownloadFiles& files = realDownloadFiles();
  const std::string parent = files.installerParent().value;
  const std::string victim = joinPath({testing::systemTempDir(), "darvia-acquire-victim"});
  (void)testing::removeUnixTree(win::wide(victim));
  ASSERT_FALSE(realSystem().createDirectories(victim));
  ASSERT_TRUE(realSystem().openAppend(joinPath({victim, "keep.txt"})).value->append("keep"));
  const std::string old = joinPath({parent, "darvia-rustdesk-0123456789abcdef"});
  (void)testing::removeUnixTree(win::wide(old));
  ASSERT_FALSE(files.createNewFolder(old));
  ASSERT_FALSE(files.createNewFolder(joinPath({old, "sub"})));
  ASSERT_TRUE(
      realSystem().openAppend(joinPath({old, "sub", "rustdesk-1.4.2-x86_64.msi"})).value->append("MZ"));
  ASSERT_TRUE(testing::makeUnixLink(win::wide(victim), win::wide(joinPath({old, "link"}))));

  auto names = files.installerFolders();
  ASSERT_TRUE(names.ok()) << names.err.message();
  EXPECT_NE(std::find(names.value.begin(), names.value.end(), "darvia-rustdesk-0123456789abcdef"),
            names.value.end());
  (void)files.removeInstallerFolder("darvia-rustdesk-0123456789abcdef");
  EXPECT_TRUE(realSystem().fileExists(joinPath({victim, "keep.txt"}))) << "the link was followed";
  EXPECT_FALSE(realSystem().fileExists(joinPath({old, "sub", "rustdesk-1.4.2-x86_64.msi"})));
  for (const char* name : {"..", "temp", "darvia-rustdesk-..\\..\\x", "installazione-assistenza.log"}) {
    EXPECT_TRUE(files.removeInstallerFolder(name)) << name;
  }
  (void)testing::removeUnixTree(win::wide(old));
  (void)testing::removeUnixTree(win::wide(victim));
}

}  // namespace
}  // namespace darvia
