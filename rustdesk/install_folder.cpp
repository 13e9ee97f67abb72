#include "rustdesk/install_folder.h"

#include "core/folder_policy.h"
#include "core/format.h"
#include "core/text.h"

namespace darvia {

namespace {

// Rights that let an account change what runs from a folder or a file: write or add files and
// folders, delete children, delete or rename it, change its access list or its owner, and the
// generic rights that include them.
constexpr std::uint32_t kChangeRights =
    0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;

}  // namespace

std::string unusableFolder(std::string_view folder, std::string_view why) {
  return format(
      "RustDesk è installato in %s, %s: non lo avvio da amministratore. Disinstalla RustDesk e "
      "riprova: questo programma lo installerà nella cartella Programmi.",
      folder, why);
}

bool plainLocalPath(std::string_view path) {
  if (path.size() < 4 || static_cast<unsigned>((path[0] | 0x20) - 'a') > 25 || path.substr(1, 2) != ":\\")
    return false;
  // Names between backslashes: none empty, "." or "..", none with a character Windows refuses.
  std::size_t start = 3;
  for (std::size_t i = 3; i <= path.size(); ++i) {
    const unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : '\\';
    if (c < 0x20 || std::string_view("/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
    if (c != '\\') continue;
    const std::string_view name = path.substr(start, i - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = i + 1;
  }
  return true;
}

RustDeskFolder rustDeskFolderFrom(const std::vector<std::string>& locations, std::string_view programFiles) {
  RustDeskFolder out;
  for (const std::string& location : locations) {
    if (location.empty()) continue;
    out.folder = location;
    out.fromRegistry = true;
    break;
  }
  if (!out.fromRegistry) {
    if (programFiles.empty()) return out;  // names no file rather than one in the current folder
    out.folder = joinPath({programFiles, "RustDesk"});
  }
  while (!out.folder.empty() && out.folder.back() == '\\') out.folder.pop_back();
  if (!plainLocalPath(out.folder)) {
    out.problem = unusableFolder(format("%q", out.folder),
                                 "una cartella che non è un percorso locale di questo computer");
    return out;
  }
  out.exe = joinPath({out.folder, "rustdesk.exe"});
  return out;
}

bool othersMayChange(std::string_view sid, std::uint32_t mask, bool inheritOnly) {
  // CREATOR OWNER and OWNER RIGHTS stand for the owner, judged apart.
  return !inheritOnly && (mask & kChangeRights) != 0 && sid != "S-1-3-0" && sid != "S-1-3-4" &&
         !trustedOwner(sid, {}, true);
}

}  // namespace darvia
