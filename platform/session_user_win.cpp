/*
 * Goes from the shell's window to its process, from there to the process token and on to the
 * user's SID; a failed step here returns an empty string.
 */
#include "platform/session_user_win.h"

#include <windows.h>

#include "core/secure_folder_win.h"
#include "core/win_handle.h"

namespace darvia::win {

std::string shellUserSid() {
  HWND shell = GetShellWindow();
  if (shell == nullptr) return {};
  DWORD processId = 0;
  if (GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) return {};
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  Handle token;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return {};
  return tokenUserSid(token.get());
}

}  // namespace darvia::win
