#include "acquire/installer_folder.h"

#include <array>

#include "core/text.h"

namespace darvia {

Result<std::string> newInstallerFolder(DownloadFiles& files, RandomSource& random) {
  auto parent = files.installerParent();
  if (!parent.ok()) return parent.err;
  std::array<unsigned char, 8> bytes{};
  if (Error e = random.fill(bytes)) return e;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "darvia-rustdesk-";
  for (unsigned char b : bytes) {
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
