#pragma once
// Libraries outside Windows' KnownDLLs are bound at run time from the system folder only, so a
// DLL planted next to the program (a USB stick, the Downloads folder) is never loaded into this
// elevated process. Modules stay loaded for the life of the process.
#include <windows.h>

namespace darvia::win {

// Restricts the process's DLL search to the system folder. Called first thing at start-up.
void restrictDllSearch();
// The module loaded from the system folder (cached), or null.
HMODULE systemLibrary(const wchar_t* name);

// A function of a system library, typed; null when the library or the function is missing.
template <class Fn>
Fn systemProc(const wchar_t* library, const char* name) {
  HMODULE m = systemLibrary(library);
  if (m == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

}  // namespace darvia::win
