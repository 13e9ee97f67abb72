// Local installer names and version keys: a version key has one piece per dotted part, each piece
// is the part's decimal value capped at 2^63-1 (0 for anything but ASCII digits); the version order
// is a strict weak order; the installer found next to the program is an official name in the
// program's own folder that no other candidate there is newer than.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <regex>

#include "acquire/local_installer.h"
#include "core/patterns.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_system.h"

using namespace darvia;

namespace {

// The installer-name pattern as a regular expression: an independent reference for the program's
// own matcher.
const std::regex& installerReference() {
  static const std::regex reference(R"(^rustdesk-([0-9]+(?:\.[0-9]+)*)-x86_64\.msi$)");
  return reference;
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::int64_t expectedPiece(std::string_view piece) {
  if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  unsigned __int128 v = 0;
  for (char c : piece) {
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > static_cast<unsigned __int128>(kMax)) return kMax;
  }
  return static_cast<std::int64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = fuzz::split(fuzz::asText(data, size), '\n');

  for (const std::string_view line : lines) {
    const auto key = versionKey(line);
    const auto pieces = fuzz::split(line, '.');
    FUZZ_CHECK(key.size() == pieces.size());
    for (std::size_t i = 0; i < key.size(); ++i) FUZZ_CHECK(key[i] == expectedPiece(pieces[i]));
    FUZZ_CHECK(!lessVersion(line, line));
  }
  if (lines.size() >= 3) {
    const std::string_view a = lines[0], b = lines[1], c = lines[2];
    FUZZ_CHECK(!(lessVersion(a, b) && lessVersion(b, a)));
    if (lessVersion(a, b) && lessVersion(b, c)) FUZZ_CHECK(lessVersion(a, c));
    // Incomparability is transitive too: a stable sort by this order is well defined.
    const auto equiv = [](std::string_view x, std::string_view y) {
      return !lessVersion(x, y) && !lessVersion(y, x);
    };
    if (equiv(a, b) && equiv(b, c)) FUZZ_CHECK(equiv(a, c));
  }

  // Every line a name in the program's folder; a trailing "/" marks a folder.
  testing::FakeSystem sys;
  sys.exe = "C:\\Stick\\DarviaAssistenza.exe";
  std::vector<std::string> candidates;
  for (const std::string_view line : lines) {
    if (line.empty() || line.find('\\') != std::string_view::npos) continue;
    if (line.ends_with("/")) {
      sys.dirs.insert("C:\\Stick\\" + std::string(line.substr(0, line.size() - 1)));
      continue;
    }
    sys.files["C:\\Stick\\" + std::string(line)] = "MZ";
    std::smatch m;
    const std::string name(line);
    // The program refuses names longer than a file name can be before any matching.
    if (name.size() <= 255 && std::regex_match(name, m, installerReference())) {
      candidates.push_back(m[1].str());
    }
  }
  const std::string found = localInstaller(sys);
  if (candidates.empty()) {
    FUZZ_CHECK(found.empty());
    return 0;
  }
  FUZZ_CHECK(found.starts_with("C:\\Stick\\"));
  const std::string name = found.substr(9);
  std::smatch m;
  FUZZ_CHECK(std::regex_match(name, m, installerReference()));
  FUZZ_CHECK(sys.files.contains(found));
  for (const std::string& other : candidates) FUZZ_CHECK(!lessVersion(m[1].str(), other));
  return 0;
}
