#pragma once
// Folders as the system keeps them, never as environment variables (which the user sets) tell.
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "core/error.h"

namespace darvia::win {

// The known folder's path (no trailing separator); an error when the system has none, or only a
// relative one.
Result<std::wstring> knownFolderPath(REFKNOWNFOLDERID id);

// The Windows folder (GetSystemWindowsDirectoryW) and the system folder (GetSystemDirectoryW).
Result<std::wstring> windowsFolder();
Result<std::wstring> system32Folder();

}  // namespace darvia::win
