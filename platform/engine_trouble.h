#pragma once
// Why the window host could give the program no window although a WebView2 runtime is there: the
// Windows code its error carries tells start-up what to say to the user. The engine's own failures
// carry its HRESULTs (0x8xxxxxxx), which none of these is.
#include <cstdint>

namespace darvia {

// Only a runtime installed for the signed-in user alone is there, which this elevated program never
// loads (ERROR_ELEVATION_REQUIRED: the runtime has to be installed for the whole computer, elevated).
inline constexpr std::uint32_t kRuntimeForUserOnly = 740;
// The per-machine runtime's engine lacks the entry point this host starts it by
// (ERROR_PROC_NOT_FOUND): a runtime of another make or a later one that dropped it.
inline constexpr std::uint32_t kEngineIncompatible = 127;
// The engine did not answer while the environment or the control was being made (ERROR_TIMEOUT).
inline constexpr std::uint32_t kEngineNoAnswer = 1460;

}  // namespace darvia
