#pragma once
// Steps "prep" (find or download the installer), "verify" (its signature, and whether the release's
// digest or an expected publisher vouches for it; otherwise the user decides) and "install" (run it
// quietly through msiexec and wait for RustDesk's executable and its own service).
#include <chrono>
#include <string>
#include <string_view>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

inline constexpr std::chrono::seconds kInstallerLimit{300};   // the installer is killed after this
inline constexpr std::chrono::seconds kInstallDeadline{240};  // executable and service must exist by then
inline constexpr std::chrono::seconds kInstallerGrace{20};    // then what is left in its job is ended
inline constexpr std::chrono::seconds kInstallSettle{3};      // pause before the configuration begins

// The web host whose releases the user is told to trust.
inline constexpr const char* kGitHubWebHost = "github.com";

Error installationPhase(InstallEnv& env);

// What msiexec's exit (its code is a Windows error code) means for the run: no error for success,
// also when a restart is needed (3010) or was started (1641); otherwise the step's failure.
Error msiexecOutcome(const Error& exit);

// The text of the elevated window that must confirm running an installer in doubt: the file, what
// failed, and the signer ("nessuno" when there is none).
std::string unverifiedRunQuestion(std::string_view file, std::string_view problem, std::string_view signer);

}  // namespace darvia
