/*
 * Strips copied settings from the service's options file and main file, and later tells which of
 * them have returned. forgetImportedProfile runs mend on the options file first and goes on to the
 * main file only if that succeeded; mend reads the text, passes it to an edit function and writes
 * the result through the caller's replace function. The caller then hands the collected names to
 * importedBack, which runs the same edits over the files again. Those names are all that links the
 * two calls.
 */
#include "rustdesk/imported_profile.h"

#include <algorithm>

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

Error mend(System& sys, Log& log, ReplaceFile replace, const std::string& path, Edit edit,
           std::vector<std::string>& removed) {
  if (!sys.fileExists(path)) return {};  // nothing imported
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return errorf("%s: %w", path, content.err);
  const ImportedSettings cleared = edit(content.value);
  // An empty list means the edit found nothing to drop, so the file is not rewritten at all.
  if (cleared.removed.empty()) return {};
  std::string names;
  for (const std::string& name : cleared.removed) appendListed(names, quote(name));
  Error err = writeProven(sys, replace, path, cleared.kept);
  // When the edited text can't be proven, an empty file is tried once. If the edited text was
  // itself empty, that attempt has already failed and its error goes up.
  if (err && !cleared.kept.empty()) {
    log.logf("file del servizio non verificato (%v): lo svuoto", err);
    err = writeProven(sys, replace, path, {});
    names = "\"*\"";
  }
  if (err) return err;
  log.logf("impostazioni copiate dal profilo dell'amministratore tolte da %s: %s", path, names);
  removed = cleared.removed;
  return {};
}

void addBack(System& sys, const std::string& path, Edit edit, const std::vector<std::string>& removed,
             std::vector<std::string>& back) {
  if (removed.empty()) return;
  const Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return;
  // The edit serves only to detect here: its kept text is ignored and nothing is written. If only
  // "salt" was removed and the file now holds password and salt, just "salt" is reported.
  for (const std::string& name : edit(content.value).removed) {
    if (std::find(removed.begin(), removed.end(), name) != removed.end()) back.push_back(path + ": " + name);
  }
}

}  // namespace

Error forgetImportedProfile(System& sys, Log& log, const std::string& windowsFolder, ReplaceFile replace,
                            ImportedNames* removed) {
  ImportedNames names;
  const std::string folder = serviceConfigFolder(windowsFolder);
  Error err = mend(sys, log, replace, joinPath({folder, kRustDeskOptionsFile}), withoutImportedSettings,
                   names.options);
  if (!err)
    err = mend(sys, log, replace, joinPath({folder, kRustDeskMainFile}), withoutImportedPassword, names.main);
  // Filled on failure too: if the main file can't be mended, the caller still gets the names
  // already taken from the options file.
  if (removed) *removed = std::move(names);
  return err;
}

std::vector<std::string> importedBack(System& sys, const std::string& windowsFolder,
                                      const ImportedNames& removed) {
  std::vector<std::string> back;
  const std::string folder = serviceConfigFolder(windowsFolder);
  addBack(sys, joinPath({folder, kRustDeskOptionsFile}), withoutImportedSettings, removed.options, back);
  addBack(sys, joinPath({folder, kRustDeskMainFile}), withoutImportedPassword, removed.main, back);
  return back;
}

}  // namespace darvia
