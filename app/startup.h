#pragma once
// The program's start-up and shutdown, in order: the elevation check, the log, the browser's data
// folder made fresh, the window, its size, the host functions, the page, the message loop; then
// the password is forgotten, the browser's data folder removed, the end logged, the window
// destroyed and the log closed.
// Everything runs on the main thread, which is the window's UI thread. The Windows pieces come in
// through StartupEnv (wired in app/main_win.cpp).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/system.h"
#include "platform/instance_claim.h"
#include "platform/window.h"

namespace darvia {

// Window title and caption of every message box (the middle character is U+00B7).
inline constexpr std::string_view kTitle = "Darvia · Assistenza remota";
// The page's content size in logical pixels.
inline constexpr int kContentWidth = 540;
inline constexpr int kContentHeight = 640;
// The window's icon: icon group 2 of the program's resources (resources/resources.rc).
inline constexpr int kIconResource = 2;
// Name of the browser's data folder inside the program's own folder under ProgramData, followed by
// "-<session number>": the folder is machine-wide, the one-copy claim per logon session, and
// WebView2 lets only one logon session use a data folder. A copy in another session (fast user
// switching, a terminal server) has a folder of its own, and each copy cleans up only its own.
inline constexpr std::string_view kDataFolderName = "DarviaAssistenza-WebView";
std::string dataFolderName(unsigned long session);

// Message box styles: exclamation icon with OK, error icon with OK.
inline constexpr std::uint32_t kBoxWarning = 48;
inline constexpr std::uint32_t kBoxError = 16;

// The browser's data folder, made fresh for this run.
struct BrowserDataFolder {
  std::string path;       // its checked final path
  std::string grantedTo;  // for the log: the account that may use it besides the administrators
};

struct StartupEnv {
  System& sys;
  Log& log;
  // True when the process's token is elevated.
  std::function<bool()> elevated;
  // Claims the one copy of the session (platform/instance_claim.h).
  std::function<InstanceClaim()> firstInstance;
  // A modal box with no owner window and kTitle as caption.
  std::function<void(std::string_view text, std::uint32_t flags)> messageBox;
  // Makes the browser's data folder fresh inside the program's own folder under ProgramData (the
  // system's known folder): what an earlier run left there is removed, links removed as links and
  // never followed, and the folder is created new with an access list of its own that opens it to
  // the user at the screen, as whom the engine runs its browser, all relative to the parent folder
  // held open. An error when that user cannot be found or the folder cannot be made.
  std::function<Result<BrowserDataFolder>()> freshDataFolder;
  // Removes the folder freshDataFolder made, the same way and inside the same held folder.
  std::function<Error()> removeDataFolder;
  // Removes every WEBVIEW2_* variable from the process's environment, which the engine would
  // otherwise obey (extra browser arguments, another runtime, another data folder); returns the
  // names that were there.
  std::function<std::vector<std::string>()> clearEngineOverrides;
  // The window, with the browser's data folder; null when no usable WebView2 runtime is there, an
  // error (with the engine's code) when the engine failed while starting. The window lives as long
  // as the process: background tasks may reach it until the end.
  std::function<Result<Window*>(const std::string& dataFolder)> createWindow;
  std::function<void(Window&, int width, int height)> fitWindow;
  // Binds the page's six host functions.
  std::function<void(Window&)> bindHostFunctions;
  // The page's text with its fonts inlined.
  std::function<std::string()> page;
  // Forgets the shown password (under its lock).
  std::function<void()> forgetPassword;
};

// Runs the program from start to end; returns the process's exit status.
int runProgram(const StartupEnv& env);

// The start-up refusals.
std::string notElevatedText();
std::string noWebViewText();
std::string blockedInstanceText();
// The browser engine failed while starting: the system's text for its code, and the code.
std::string engineFailedText(const Error& failure);
// The engine did not answer within the host's wait while it started.
std::string engineNoAnswerText(const Error& failure);
// Only a runtime for the signed-in user alone is installed, which this program does not load.
std::string perUserRuntimeText();
// The installed runtime's engine lacks the entry point the host starts it by.
std::string incompatibleEngineText(const Error& failure);
// The browser's data folder could not be made fresh: what went wrong, and the code.
std::string dataFolderFailedText(const Error& failure);

}  // namespace darvia
