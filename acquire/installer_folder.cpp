/*
 * Creates, recognises and removes the folders installers are run from, all of them direct children
 * of files.installerParent(). The name is the only mark: creation writes the prefix and random
 * digits, and removal by installer path accepts only that shape. Creation passes errors back to
 * the caller, while removal returns nothing and at most logs.
 */
#include "acquire/installer_folder.h"

#include <array>

#include "core/text.h"

namespace darvia {

bool isInstallerFolderName(std::string_view name) {
  // The exact length comes first, so that both substr calls stay in range. Uppercase digits fail
  // below because newInstallerFolder writes lowercase ones.
  if (name.size() != kInstallerFolderPrefix.size() + 16 ||
      name.substr(0, kInstallerFolderPrefix.size()) != kInstallerFolderPrefix)
    return false;
  for (char c : name.substr(kInstallerFolderPrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void removeOldInstallerFolders(DownloadFiles& files, Log& log) {
  auto names = files.installerFolders();
  if (!names.ok()) {
    log.logf("cartelle degli installer precedenti non elencate: %v", names.err);
    return;
  }
  for (const std::string& name : names.value) {
    if (Error e = files.removeInstallerFolder(name)) log.logf("cartella %s non rimossa: %v", name, e);
  }
}

void removeInstallerFolderOf(DownloadFiles& files, Log& log, std::string_view installerPath) {
  auto parent = files.installerParent();
  if (!parent.ok()) return;
  const std::string_view folder = dirName(installerPath);
  // Both tests must hold before anything is deleted: an installer started from another place keeps
  // its folder, and so does one in a differently named folder under the parent.
  if (dirName(folder) != parent.value || !isInstallerFolderName(baseName(folder))) return;
  if (Error e = files.removeInstallerFolder(baseName(folder)))
    log.logf("cartella %s non rimossa: %v", std::string(folder), e);
}

Result<std::string> newInstallerFolder(DownloadFiles& files, RandomSource& random) {
  auto parent = files.installerParent();
  if (!parent.ok()) return parent.err;
  std::array<unsigned char, 8> bytes{};
  // The random bytes are drawn before the disk is touched, so a failure here leaves no folder
  // behind.
  if (Error e = random.fill(bytes)) return e;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kInstallerFolderPrefix);
  for (unsigned char b : bytes) {
    // High half first: 0x3f becomes "3f", and 8 bytes give the 16 digits isInstallerFolderName
    // expects.
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  std::string folder = joinPath({parent.value, name});
  if (Error e = files.createNewFolder(folder)) return e;
  return folder;
}

Result<std::unique_ptr<InstallerFile>> copyLocalInstaller(DownloadFiles& files, RandomSource& random,
                                                          Log& log, std::string_view source) {
  auto folder = newInstallerFolder(files, random);
  if (!folder.ok()) return folder.err;
  const std::string copy = joinPath({folder.value, baseName(source)});
  if (Error e = files.copyFile(source, copy)) return e;
  auto held = files.holdInstaller(copy);
  if (!held.ok()) return held.err;
  log.logf("installer locale %s copiato in %s", source, held.value->finalPath());
  return held;
}

}  // namespace darvia
