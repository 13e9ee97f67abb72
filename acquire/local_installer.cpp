/*
 * Finds the installer with the highest version in the program's own folder. localInstaller keeps
 * the files whose names installerName accepts and ranks them with lessVersion, which compares the
 * numeric keys from versionKey. An empty result means either a failed lookup or no match.
 */
#include "acquire/local_installer.h"

#include <algorithm>
#include <limits>

#include "core/text.h"

namespace darvia {

namespace {

struct Candidate {
  std::string name;  // as the listing gives it
  std::string ver;   // the version installerPattern found
};

// Only ASCII digits make a number; anything else (an empty piece, a sign, a letter) counts as 0.
std::int64_t pieceValue(std::string_view piece) {
  if (piece.empty()) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  bool overflow = false;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    // Scanning goes on after an overflow, since a later non-digit still turns the piece into 0.
    if (overflow) continue;
    // Tested before multiplying, so value itself can't overflow: after 922337203685477580 a digit
    // 7 still fits, while 8 makes the piece kMax.
    if (value > (kMax - digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 + digit;
  }
  return overflow ? kMax : value;
}

}  // namespace

std::vector<std::int64_t> versionKey(std::string_view version) {
  std::vector<std::int64_t> key;
  // Yields at least one number: "1.4." gives 1, 4, 0 and empty text gives 0.
  for (;;) {
    const auto dot = version.find('.');
    key.push_back(pieceValue(version.substr(0, dot)));
    if (dot == std::string_view::npos) return key;
    version.remove_prefix(dot + 1);
  }
}

bool lessVersion(std::string_view a, std::string_view b) {
  const auto ka = versionKey(a);
  const auto kb = versionKey(b);
  const std::size_t shared = std::min(ka.size(), kb.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (ka[i] != kb[i]) return ka[i] < kb[i];
  }
  // When the shared numbers are equal the shorter key is less: "1.4" ranks below "1.4.0".
  return ka.size() < kb.size();
}

std::string localInstaller(System& sys) {
  auto exe = sys.exePath();
  if (!exe.ok()) return {};
  const std::string folder(dirName(exe.value));
  auto listing = sys.listDir(folder);
  if (!listing.ok()) return {};
  // Byte-wise name order, whatever order the file system used: equal versions then keep it.
  std::vector<DirEntry>& entries = listing.value;
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& x, const DirEntry& y) { return x.name < y.name; });

  std::vector<Candidate> candidates;
  for (const DirEntry& entry : entries) {
    std::string version;
    if (entry.isDir || !installerName(entry.name, &version)) continue;
    candidates.push_back({entry.name, version});
  }
  if (candidates.empty()) return {};
  // The swapped arguments sort downwards, so 1.10 comes before 1.9 and front() is the highest.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return lessVersion(y.ver, x.ver); });
  return joinPath({folder, candidates.front().name});
}

}  // namespace darvia
