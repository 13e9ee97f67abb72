#pragma once
// Where RustDesk is installed, found as RustDesk finds itself: the InstallLocation of the first of
// its keys under HKLM that names one, else <Program Files>\RustDesk. Every command, the service's
// command check and the pipe's server check name the rustdesk.exe of that folder: a RustDesk that
// sits elsewhere is configured where it is, not taken for a missing one and installed again.
// HKLM only: a standard user cannot write there; still, the folder is outside input for an
// elevated program, so what isn't a plain absolute local path, or a folder that others besides
// the administrators may change, is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

// RustDesk's keys under HKLM, in the order in which its get_install_info asks them.
// clang-format off
inline constexpr const char* kRustDeskInstallKeys[] = {
    "Software\\RustDesk\\InstallState\\RustDesk",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{54E86BC2-6C85-41F3-A9EB-1A94AC9B1F93}_is1",
    "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{54E86BC2-6C85-41F3-A9EB-1A94AC9B1F93}_is1",
    "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk",
};
// clang-format on

struct RustDeskFolder {
  std::string folder;  // no trailing backslash
  std::string exe;     // <folder>\rustdesk.exe
  bool fromRegistry = false;
  std::string problem;  // for the user: why this folder is not used; empty when it is
};

// `locations`: the InstallLocation of each key of kRustDeskInstallKeys, in that order (empty text
// where there is none). The first that isn't empty decides, its trailing backslashes cut, as
// RustDesk does.
RustDeskFolder rustDeskFolderFrom(const std::vector<std::string>& locations, std::string_view programFiles);

// "C:\folder\...": a drive letter, then names with none of "/:*?\"<>|", control characters, "."
// or ".." among them, and no empty one.
bool plainLocalPath(std::string_view path);

// Whether an access entry allowing `mask` to `sid` lets someone besides SYSTEM, Administrators and
// TrustedInstaller put files into a folder, replace, delete or rename it or change its access list
// (entries only for what is made inside, `inheritOnly`, don't count).
bool othersMayChange(std::string_view sid, std::uint32_t mask, bool inheritOnly);

// The problem text for a folder not used, `why` saying what it is ("una cartella che ...").
std::string unusableFolder(std::string_view folder, std::string_view why);
inline constexpr const char* kOthersMayChange =
    "una cartella che può modificare anche chi non è amministratore";

class System;
// The folder on this machine (Windows): the registry's keys, then, for a folder the registry named,
// no link on the way and no other account that may change it or its rustdesk.exe.
RustDeskFolder findRustDeskFolder(System& sys);

}  // namespace darvia
