// The editor that takes the administrator's password and salt out of a RustDesk.toml (the
// service's after the installer's import, and the administrator's own after "--password"): on any
// text and on files built from RustDesk's lines (tests/fuzz/toml_editor_checks.h), what it keeps
// reads as TOML without them and is the original's lines; else nothing is kept and "*" is named.
#include "rustdesk/imported_settings.h"
#include "tests/fuzz/toml_editor_checks.h"

using namespace darvia;

namespace {

void check(std::string_view text) {
  const ImportedSettings out = withoutImportedPassword(text);
  if (out.removed == std::vector<std::string>{"*"}) {
    FUZZ_CHECK(out.kept.empty());
    return;
  }
  FUZZ_CHECK(fuzz::linesOf(out.kept, text));
  FUZZ_CHECK(fuzz::holdsNone(out.kept, {"password", "salt"}, {}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(fuzz::asText(data, size));
  FuzzedDataProvider in(data, size);
  check(fuzz::builtFile(in));
  return 0;
}
