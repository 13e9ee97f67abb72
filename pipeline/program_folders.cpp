#include "pipeline/program_folders.h"

#include <string>

#include "core/format.h"

namespace darvia {

Error programFoldersFor(InstallEnv& env, std::string_view step) {
  const Error err = env.ops.programFolders();
  if (!err) return {};
  // The system's reason often ends its own sentence ("... un altro processo."): ours goes on after it.
  std::string cause = err.message();
  while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
  return stepErr(std::string(step),
                 format("Non riesco a preparare le cartelle di questo programma: %s. Elimina o "
                        "rinomina quella cartella da amministratore e riprova.",
                        cause));
}

}  // namespace darvia
