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
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  const char drive = static_cast<char>(path[0] | 0x20);
  if (drive < 'a' || drive > 'z') return false;
  std::string_view rest = path.substr(3);
  while (true) {
    const std::size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 ||
          std::string_view("/:*?\"<>|").find(c) != std::string_view::npos)
        return false;
    }
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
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

std::string otherWriter(std::string_view owner, const std::vector<AccessEntry>& entries) {
  if (!trustedOwner(owner, {}, true)) return std::string(owner);
  for (const AccessEntry& e : entries) {
    // CREATOR OWNER and OWNER RIGHTS stand for the owner, trusted above.
    if (!e.allow || e.inheritOnly || (e.mask & kChangeRights) == 0 || e.sid == "S-1-3-0" ||
        e.sid == "S-1-3-4")
      continue;
    if (!trustedOwner(e.sid, {}, true)) return e.sid;
  }
  return {};
}

}  // namespace darvia
