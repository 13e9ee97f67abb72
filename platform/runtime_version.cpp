/*
 * Turns each recorded version text into four numbers, keeps the highest usable one by comparing
 * them left to right, and builds the engine DLL's path from a version text.
 */
#include "platform/runtime_version.h"

#include <algorithm>

#include "core/text.h"

namespace darvia {

std::optional<RuntimeVersion> parseRuntimeVersion(std::string_view text) {
  RuntimeVersion v{};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      // Refuses an empty part and a fourth dot: in "1.2.3.4." that dot raises part to 4, the
      // array's size.
      if (digits == 0 || ++part == v.size()) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 9) {
      // Nine digits at most get here, so 999999999 is the largest part and fits 32 bits.
      v[part] = v[part] * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || part != v.size() - 1) return std::nullopt;
  return v;
}

std::optional<std::string> chooseRuntimeVersion(const std::vector<std::string>& recorded,
                                                const std::function<bool(const std::string&)>& usable) {
  std::optional<std::string> best;
  RuntimeVersion bestVersion{};
  for (const std::string& text : recorded) {
    const auto v = parseRuntimeVersion(text);
    if (!v || *v < kMinRuntimeVersion) continue;
    if (best && *v <= bestVersion) continue;
    // Asked last, so only a version that would win is tested.
    if (!usable(text)) continue;
    best = text;
    bestVersion = *v;
  }
  return best;
}

std::string runtimeDllPath(std::string_view programFilesX86, std::string_view version) {
  return joinPath({programFilesX86, "Microsoft", "EdgeWebView", "Application", version, "EBWebView", "x64",
                   "EmbeddedBrowserWebView.dll"});
}

}  // namespace darvia
