#include "rustdesk/imported_profile.h"

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/imported_settings.h"
#include "rustdesk/service_config.h"

namespace darvia {

namespace {

using Edit = ImportedSettings (*)(std::string_view);

// Writes the content and reads it back: proven when the file now holds exactly that (the edits
// prove what they keep).
Error writeProven(System& sys, ReplaceFile replace, const std::string& path, const std::string& content) {
  if (Error err = replace(path, content)) return err;
  const Result<std::string> back = sys.readFile(path);
  if (!back.ok() || back.value != content) return Error::msg(path + ": riletto, non è il file scritto");
  return {};
}

Error mend(System& sys, Log& log, ReplaceFile replace, const std::string& path, Edit edit) {
  if (!sys.fileExists(path)) return {};  // nothing imported
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return errorf("%s: %w", path, content.err);
  const ImportedSettings cleared = edit(content.value);
  if (cleared.removed.empty()) return {};
  std::string names;
  for (const std::string& name : cleared.removed) names += (names.empty() ? "" : ", ") + quote(name);
  Error err = writeProven(sys, replace, path, cleared.kept);
  if (err && !cleared.kept.empty()) {
    log.logf("file del servizio non verificato (%v): lo svuoto", err);
    err = writeProven(sys, replace, path, {});
    names = "\"*\"";
  }
  if (err) return err;
  log.logf("impostazioni copiate dal profilo dell'amministratore tolte da %s: %s", path, names);
  return {};
}

}  // namespace

Error forgetImportedProfile(System& sys, Log& log, const std::string& windowsFolder, ReplaceFile replace) {
  const std::string folder = serviceConfigFolder(windowsFolder);
  if (Error err = mend(sys, log, replace, joinPath({folder, kRustDeskOptionsFile}), withoutImportedSettings))
    return err;
  return mend(sys, log, replace, joinPath({folder, kRustDeskMainFile}), withoutImportedPassword);
}

}  // namespace darvia
