// The editor that takes the ID server's old acceptance out of the service's RustDesk.toml: on any
// text and on files built from RustDesk's lines (tests/fuzz/toml_editor_checks.h), what it gives
// reads as TOML with neither mark, no server counts as registered in it, and it is the original's
// lines; a multi-line string whose lines look like table headers never leaves a stale mark behind.
#include "rustdesk/registration.h"
#include "rustdesk/registration_marks.h"
#include "tests/fuzz/toml_editor_checks.h"

using namespace darvia;

namespace {

void check(std::string_view text) {
  const std::optional<std::string> kept = withoutRegistrationMarks(text);
  if (!kept) return;  // left as it was
  FUZZ_CHECK(fuzz::linesOf(*kept, text));
  FUZZ_CHECK(fuzz::holdsNone(*kept, {"key_confirmed"}, {"keys_confirmed"}));
  for (const char* host : {"rd.darvia.example", "10.0.0.1", "2001:db8::7"})
    FUZZ_CHECK(registrationIn(*kept, host).state != Registration::registered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(fuzz::asText(data, size));
  FuzzedDataProvider in(data, size);
  check(fuzz::builtFile(in));
  return 0;
}
