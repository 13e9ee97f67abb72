#include "pipeline/program_folders.h"

#include <string>

#include "core/format.h"

namespace darvia {

Error programFoldersFor(InstallEnv& env, std::string_view step) {
  const Error err = env.ops.programFolders();
  if (!err) return {};
  return stepErr(
      std::string(step),
      format("Non riesco a preparare le cartelle di questo programma: %v. Elimina o rinomina quella "
             "cartella da amministratore e riprova.",
             err));
}

}  // namespace darvia
