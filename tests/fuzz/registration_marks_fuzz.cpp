// The registration marks in the service's RustDesk.toml: any text gives one of the states with a
// detail for the log, never a crash; "registered" only when both marks are there and true; and a
// file written as RustDesk writes it gives exactly the state its marks say.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "rustdesk/registration.h"
#include "rustdesk/toml_reader.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

namespace {

const char* const kHosts[] = {"rd.darvia.example", "192.168.1.20", "localhost:21200", "rd2.darvia.example"};

void anyText(std::string_view text, std::string_view host) {
  const RegistrationCheck check = registrationIn(text, host);
  FUZZ_CHECK(!check.detail.empty());
  if (check.state == Registration::registered) {
    const TomlValue yes{TomlValue::Kind::boolean, "true"};
    const Result<TomlTable> top = tomlTable(text, "");
    const Result<TomlTable> hosts = tomlTable(text, "keys_confirmed");
    FUZZ_CHECK(top.ok() && hosts.ok());
    FUZZ_CHECK(top.value.count("key_confirmed") && top.value.at("key_confirmed") == yes);
    const std::string key = registrationKey(host);
    FUZZ_CHECK(hosts.value.count(key) && hosts.value.at(key) == yes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string host = kHosts[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
  const int confirmed = in.ConsumeIntegralInRange(0, 3);  // missing, true, false, the text 'true'
  const int entry = in.ConsumeIntegralInRange(0, 3);      // missing, true, false, the text 'true'
  const std::string rest = in.ConsumeRemainingBytesAsString();
  anyText(rest, host);

  // The file as the service writes it, with the marks chosen above and other servers beside.
  static const char* const values[] = {"", "true", "false", "'true'"};
  std::string file = "id = '123456789'\nkey_pair = [\n    [\n    1,\n    2,\n],\n    [],\n]\n";
  if (confirmed) file += std::string("key_confirmed = ") + values[confirmed] + "\n";
  file += "\n[keys_confirmed]\n'rs-ny' = true\n";
  const std::string key = registrationKey(host);
  if (entry) file += "\"" + key + "\" = " + values[entry] + "\n";
  const Registration state = registrationIn(file, host).state;
  Registration want = Registration::registered;
  if (confirmed != 1) {
    want = Registration::notConfirmed;
  } else if (entry == 0 || entry == 3) {
    want = Registration::hostMissing;
  } else if (entry == 2) {
    want = Registration::hostFalse;
  }
  FUZZ_CHECK(state == want);
  return 0;
}
