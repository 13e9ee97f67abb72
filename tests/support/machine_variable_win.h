#pragma once
// A machine-wide environment variable in the test prefix (HKLM's Session Manager\Environment): the
// program gives its children only the machine's variables, so this is how a test hands a value
// (the simulator's behaviour file) to the installer the program starts.
#include <windows.h>

#include <string>

namespace darvia::testing {

// Sets the machine's variable, or removes it when `value` is empty. False when the registry
// refused.
inline bool setMachineVariable(const std::wstring& name, const std::wstring& value) {
  constexpr wchar_t kKey[] = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
  if (value.empty()) {
    const LSTATUS removed = RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, name.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
  }
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name.c_str(), REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace darvia::testing
