// The service's restarts that mend its files while it is stopped (RustDeskService).
#include "core/format.h"
#include "core/text.h"
#include "rustdesk/imported_profile.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/registration_marks.h"
#include "rustdesk/service_config.h"
#include "rustdesk/service_control.h"
#include "rustdesk/service_file_write.h"

namespace darvia {

// The acceptance goes while the service is stopped, and must still be gone once it runs again: an
// error otherwise, so that no acceptance read later is taken for a new one.
Error RustDeskService::restartServiceForgettingAcceptance() {
  const std::string windows = systemWindowsFolder();
  const std::string path =
      windows.empty() ? std::string() : joinPath({serviceConfigFolder(windows), kRustDeskMainFile});
  Error mended;
  bool removed = false;
  Error restarted = restartServiceWith([&] {
    if (path.empty()) return;
    const Result<std::string> content = sys_->readFile(path);
    if (!content.ok()) return;  // no file: nothing recorded yet
    const std::optional<std::string> kept = withoutRegistrationMarks(content.value);
    if (kept && *kept == content.value) return;
    // Written, then read back: the file must now hold exactly the edit.
    mended =
        kept ? replaceServiceFile(path, *kept) : Error::msg(path + ": non è TOML come lo scrive RustDesk");
    if (!mended) {
      const Result<std::string> back = sys_->readFile(path);
      if (!back.ok() || back.value != *kept) mended = Error::msg(path + ": riletto, non è il file scritto");
    }
    if (mended) return;
    removed = true;
    log_->logf("conferma precedente del server tolta da %s", path);
  });
  if (mended) return errorf("conferma precedente del server non tolta: %w", mended);
  if (restarted) return restarted;
  if (!removed) return {};
  const Result<std::string> after = sys_->readFile(path);
  if (after.ok() && withoutRegistrationMarks(after.value) != after.value)
    return errorf("la conferma precedente del server è tornata in %s dopo il riavvio", path);
  return {};
}

// What went while the service was stopped must still be gone once it runs again.
Error RustDeskService::restartServiceForgettingImport() {
  const std::string windows = systemWindowsFolder();
  ImportedNames removed;
  Error mended;
  Error restarted = restartServiceWith([&] {
    mended = windows.empty() ? Error::msg("cartella di Windows sconosciuta")
                             : forgetImportedProfile(*sys_, *log_, windows, replaceServiceFile, &removed);
  });
  if (mended) return mended;
  if (restarted) return restarted;
  std::string names;
  for (const std::string& name : importedBack(*sys_, windows, removed)) appendListed(names, name);
  if (!names.empty()) return errorf("dopo il riavvio il servizio ha di nuovo %s", names);
  return {};
}

}  // namespace darvia
