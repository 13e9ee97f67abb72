#pragma once
// Choosing the per-machine WebView2 runtime to load. EdgeUpdate records the installed version as
// "pv" (four dot-separated whole numbers); the runtime lives in a folder named after it under
// Program Files (x86). The version text becomes part of a path, so only digits and dots pass.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

using RuntimeVersion = std::array<std::uint32_t, 4>;

// The oldest runtime accepted: Chromium 102, the first with everything the page uses (HTML inert,
// Object.hasOwn, CSS inset; scripts/check-page-features.py keeps the two in step) and whose engine
// entry point this host knows how to call. A runtime's major version is its Chromium's.
inline constexpr RuntimeVersion kMinRuntimeVersion{102, 0, 0, 0};

// The four numbers, or nothing for any other text (empty, three or five parts, signs, blanks,
// separators, numbers of more than nine digits).
std::optional<RuntimeVersion> parseRuntimeVersion(std::string_view text);

// Of the recorded versions, the highest that is at least kMinRuntimeVersion and usable (its
// engine DLL exists); nothing when none is.
std::optional<std::string> chooseRuntimeVersion(const std::vector<std::string>& recorded,
                                                const std::function<bool(const std::string&)>& usable);

// The engine DLL of a per-machine runtime of that version.
std::string runtimeDllPath(std::string_view programFilesX86, std::string_view version);

}  // namespace darvia
