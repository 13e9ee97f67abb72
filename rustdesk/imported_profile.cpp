#include "rustdesk/imported_profile.h"

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/imported_settings.h"
#include "rustdesk/service_config.h"

namespace darvia {

namespace {

using Edit = ImportedSettings (*)(std::string_view);

// Writes the content and reads it back: proven when the file now holds exactly that and nothing
// the edit would still remove.
Error writeProven(System& sys, const ReplaceFile& replace, const std::string& path,
                  const std::string& content, Edit edit) {
  if (Error err = replace(path, content)) return err;
  const Result<std::string> back = sys.readFile(path);
  if (!back.ok()) return errorf("%s: riletto: %w", path, back.err);
  if (back.value != content || !edit(back.value).removed.empty())
    return Error::msg(path + ": riletto, non è il file scritto");
  return {};
}

Error mend(System& sys, Log& log, const ReplaceFile& replace, const std::string& path, Edit edit) {
  if (!sys.fileExists(path)) return {};  // nothing imported
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return errorf("%s: %w", path, content.err);
  const ImportedSettings cleared = edit(content.value);
  if (cleared.removed.empty()) return {};
  std::string names;
  for (const std::string& name : cleared.removed) names += (names.empty() ? "" : ", ") + quote(name);
  if (Error err = writeProven(sys, replace, path, cleared.kept, edit)) {
    if (cleared.kept.empty()) return err;
    log.logf("file del servizio non verificato (%v): lo svuoto", err);
    if (Error emptied = writeProven(sys, replace, path, "", edit)) return emptied;
    names = quote("*");
  }
  log.logf("impostazioni copiate dal profilo dell'amministratore tolte da %s: %s", path, names);
  return {};
}

}  // namespace

Error forgetImportedProfile(System& sys, Log& log, const std::string& windowsFolder,
                            const ReplaceFile& replace) {
  const std::string folder = serviceConfigFolder(windowsFolder);
  if (Error err = mend(sys, log, replace, joinPath({folder, kRustDeskOptionsFile}), withoutImportedSettings))
    return err;
  return mend(sys, log, replace, joinPath({folder, kRustDeskMainFile}), withoutImportedPassword);
}

}  // namespace darvia
