// The service's restarts that mend its files while it is stopped (RustDeskService).
#include "core/text.h"
#include "rustdesk/imported_profile.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/registration_marks.h"
#include "rustdesk/service_config.h"
#include "rustdesk/service_control.h"
#include "rustdesk/service_file_write.h"

namespace darvia {

Error RustDeskService::restartServiceForgettingAcceptance() {
  return restartServiceWith([this] {
    const std::string windows = systemWindowsFolder();
    if (windows.empty()) return;
    const std::string path = joinPath({serviceConfigFolder(windows), kRustDeskMainFile});
    const Result<std::string> content = sys_->readFile(path);
    if (!content.ok()) return;  // no file: nothing recorded yet
    const std::optional<std::string> kept = withoutRegistrationMarks(content.value);
    if (kept && *kept == content.value) return;
    // Written, then read back: the file must now hold exactly the edit.
    Error err =
        kept ? replaceServiceFile(path, *kept) : Error::msg(path + ": non è TOML come lo scrive RustDesk");
    if (!err) {
      const Result<std::string> back = sys_->readFile(path);
      if (!back.ok() || back.value != *kept) err = Error::msg(path + ": riletto, non è il file scritto");
    }
    if (err) {
      log_->logf("conferma precedente del server non tolta: %v", err);
    } else {
      log_->logf("conferma precedente del server tolta da %s", path);
    }
  });
}

Error RustDeskService::restartServiceForgettingImport() {
  Error mended;
  Error restarted = restartServiceWith([this, &mended] {
    const std::string windows = systemWindowsFolder();
    mended = windows.empty() ? Error::msg("cartella di Windows sconosciuta")
                             : forgetImportedProfile(*sys_, *log_, windows, replaceServiceFile);
  });
  return mended ? mended : restarted;
}

}  // namespace darvia
