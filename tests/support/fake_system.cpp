#include "tests/support/fake_system.h"

#include "core/text.h"

namespace darvia::testing {

namespace {
class FakeAppendFile final : public AppendFile {
 public:
  FakeAppendFile(FakeSystem& sys, std::mutex& mu, std::string path)
      : sys_(sys), mu_(mu), path_(std::move(path)) {}
  bool append(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    // Looks the path up at each append, so a file removed in the meantime is created again.
    sys_.files[path_].append(bytes);
    return true;
  }

 private:
  FakeSystem& sys_;
  std::mutex& mu_;
  std::string path_;
};
class FakeHeldFile final : public HeldFile {
 public:
  FakeHeldFile(FakeSystem& sys, std::mutex& mu, std::string path)
      : sys_(sys), mu_(mu), path_(std::move(path)) {}
  ~FakeHeldFile() override {
    std::lock_guard lock(mu_);
    // Erases a single entry by iterator; erasing by value would release the path for its other
    // holders too.
    sys_.held.erase(sys_.held.find(path_));
  }

 private:
  FakeSystem& sys_;
  std::mutex& mu_;
  std::string path_;
};
}  // namespace

Result<std::unique_ptr<HeldFile>> FakeSystem::holdFile(std::string_view path) {
  std::lock_guard lock(mu_);
  const std::string p(path);
  if (unholdable.count(p) || files.count(p) == 0) return Error::msg("impossibile aprire il file");
  held.insert(p);
  return std::unique_ptr<HeldFile>(std::make_unique<FakeHeldFile>(*this, mu_, p));
}

Result<std::string> FakeSystem::systemFolder(SystemFolder which) {
  std::lock_guard lock(mu_);
  auto it = folders.find(which);
  if (it == folders.end()) return Error::msg("cartella di sistema non disponibile");
  return it->second;
}

bool FakeSystem::fileExists(std::string_view path) {
  std::lock_guard lock(mu_);
  // A path listed only in unreadable exists as well, although files has no content for it.
  return files.count(std::string(path)) > 0 || unreadable.count(std::string(path)) > 0;
}

Result<std::string> FakeSystem::exePath() {
  if (exe.empty()) return Error::msg("percorso del programma non disponibile");
  return exe;
}

Result<std::vector<DirEntry>> FakeSystem::listDir(std::string_view dir) {
  std::lock_guard lock(mu_);
  if (failList) return Error::msg("accesso negato");
  const std::string prefix = std::string(dir) + "\\";
  std::vector<DirEntry> out;
  // Reverse order on purpose: callers must not rely on the listing's order.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    // Keeps direct children only: for "C:\A", "C:\A\b.txt" is listed as "b.txt", while
    // "C:\A\sub\c.txt" is skipped because another backslash follows the prefix.
    if (it->first.rfind(prefix, 0) == 0 && it->first.find('\\', prefix.size()) == std::string::npos)
      out.push_back({it->first.substr(prefix.size()), false});
  }
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    if (it->rfind(prefix, 0) == 0 && it->find('\\', prefix.size()) == std::string::npos)
      out.push_back({it->substr(prefix.size()), true});
  }
  // An empty folder is an error only when dirs does not know it; a folder with direct entries
  // counts as existing even without being in dirs.
  if (out.empty() && dirs.count(std::string(dir)) == 0) return Error::msg("cartella inesistente");
  return out;
}

Result<std::string> FakeSystem::readFile(std::string_view path) {
  std::lock_guard lock(mu_);
  // Checked before files, so a path with content can be made unreadable too.
  if (unreadable.count(std::string(path))) return Error::msg("accesso negato");
  auto it = files.find(std::string(path));
  if (it == files.end()) return Error::msg("file inesistente");
  return it->second;
}


Error FakeSystem::createDirectories(std::string_view path) {
  std::lock_guard lock(mu_);
  // Only the path itself is added; its parents get no entry.
  dirs.insert(std::string(path));
  return {};
}

Error FakeSystem::removeTree(std::string_view path) {
  std::lock_guard lock(mu_);
  const std::string p(path);
  dirs.erase(p);
  for (auto it = files.begin(); it != files.end();) {
    // The added backslash protects siblings: removing "C:\Temp\run" keeps "C:\Temp\run2\a.txt".
    // erase() returns the next iterator, which keeps the loop valid.
    it = it->first.rfind(p + "\\", 0) == 0 ? files.erase(it) : std::next(it);
  }
  return {};
}

Result<std::unique_ptr<AppendFile>> FakeSystem::openAppend(std::string_view path) {
  if (failAppend) return Error::msg("accesso negato");
  std::lock_guard lock(mu_);
  // Creates an empty file when there is none and keeps existing content, so opening alone makes
  // the path exist.
  files[std::string(path)];
  return std::unique_ptr<AppendFile>(std::make_unique<FakeAppendFile>(*this, mu_, std::string(path)));
}

std::string FakeSystem::content(const std::string& path) {
  std::lock_guard lock(mu_);
  auto it = files.find(path);
  return it == files.end() ? std::string() : it->second;
}

}  // namespace darvia::testing
