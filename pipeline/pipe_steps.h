#pragma once
// What a configuration step says when RustDesk's query pipe is not RustDesk's own
// (rustdesk/pipe_guard.h keeps the rules; env.pipe is the run's guard).
#include <string>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

inline constexpr const char* kForeignPipeText =
    "Un altro programma risponde al posto di RustDesk su questo computer: per sicurezza non proseguo. "
    "Riavvia il computer e riprova; se si ripete, chiama l'assistenza Darvia.";
inline constexpr const char* kPipeSilentText = "RustDesk non risponde. Riavvia il computer e riprova.";

// No error when the pipe is ready; kForeignPipeText when another program serves it; absentMessage
// (the wait logged) when there is no pipe.
Error pipeFailure(InstallEnv& env, PipeState state, const char* step, const char* absentMessage);
// After every start or restart: nothing RustDesk prints counts until its own server answers on
// the query pipe (before that, commands answer from the caller's own profile). Waits up to a
// minute.
Error serverAnswers(InstallEnv& env, const char* step, const char* absentMessage);
// An error with a short message when RustDesk's output is one of its refusals.
Error refusalIn(const std::string& output, const char* step);

}  // namespace darvia
