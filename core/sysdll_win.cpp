#include "core/sysdll_win.h"

#include <map>
#include <mutex>
#include <string>

#include "core/threads.h"

namespace darvia::win {

void restrictDllSearch() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

HMODULE systemLibrary(const wchar_t* name) {
  static Mutex mu;
  static auto* cache = new std::map<std::wstring, HMODULE>();
  std::lock_guard lock(mu);
  auto it = cache->find(name);
  if (it != cache->end()) return it->second;
  HMODULE m = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (m != nullptr) (*cache)[name] = m;
  return m;
}

}  // namespace darvia::win
