// The options check: whatever the service's [options] hold and whatever the server binding, the
// fixes it asks for mend everything: applied as "rustdesk.exe --option" applies them (an empty
// value removes the option), the check then asks for nothing more.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "rustdesk/config_check.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const names[] = {
      "custom-rendezvous-server", "relay-server", "key", "api-server", "approve-mode", "stop-service",
      "verification-method"};
  ServerBinding server;
  server.host = in.ConsumeRandomLengthString(40);
  server.key = in.ConsumeRandomLengthString(60);
  server.api = in.ConsumeRandomLengthString(40);
  const bool permanentPassword = in.ConsumeBool();
  TomlStrings options;
  while (in.remaining_bytes() > 0) {
    const std::string name = in.ConsumeBool() ? names[in.ConsumeIntegralInRange<std::size_t>(0, 6)]
                                              : in.ConsumeRandomLengthString(20);
    options[name] = in.ConsumeRandomLengthString(60);
  }

  const std::vector<OptionFix> fixes = optionsToFix(options, server, permanentPassword);
  for (const OptionFix& fix : fixes) {
    FUZZ_CHECK(!fix.name.empty());
    if (fix.value.empty()) {
      options.erase(fix.name);
    } else {
      options[fix.name] = fix.value;
    }
  }
  FUZZ_CHECK(optionsToFix(options, server, permanentPassword).empty());
  return 0;
}
