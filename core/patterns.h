#pragma once
// The two name patterns the program matches: installer file names and RustDesk IDs. They are
// plain matchers without state, so they are ready before main and usable from any task until the
// very end of the process (nothing to construct or destroy). Hand-written rather than <regex>:
// libstdc++'s regular expressions recurse per character and bring the locale machinery along,
// more than half of the executable.
#include <optional>
#include <string_view>

namespace darvia {

// Official 64-bit Windows RustDesk installer names, the whole name as
// ^rustdesk-([0-9]+(?:\.[0-9]+)*)-x86_64\.msi$ (ASCII digits only, case-sensitive): RustDesk's
// Windows Installer package. Its .exe (a wrapper that unpacks and runs the real program from the
// administrator's own LocalAppData, which their unelevated programs can write) is not taken.
struct InstallerNamePattern {
  // The dotted version (the group above) when name is such a name, otherwise nothing.
  std::optional<std::string_view> match(std::string_view name) const;
};

// A RustDesk ID: 6 to 12 ASCII digits, or a custom ID as RustDesk accepts one (set with --set-id or
// its settings): ^[a-zA-Z][\w-]{5,15}$ with Unicode's \w, the bounds counting characters
// ("Contabilità1" is one).
struct RustDeskIdPattern {
  bool match(std::string_view text) const;
};

inline constexpr InstallerNamePattern installerPattern{};
inline constexpr RustDeskIdPattern idPattern{};

}  // namespace darvia
