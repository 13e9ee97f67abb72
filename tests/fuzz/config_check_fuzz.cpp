// The applied-configuration check: the first readable of the three RustDesk2.toml files decides,
// whatever the others hold; it counts as applied exactly when it holds the server's host name; when
// none can be read, nothing is found and no file is named.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "rustdesk/config_check.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_system.h"

using namespace darvia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  testing::FakeSystem sys;
  const bool windir = in.ConsumeBool();
  const bool appdata = in.ConsumeBool();
  if (windir) sys.envVars["WINDIR"] = "C:\\Windows";
  if (appdata) sys.envVars["APPDATA"] = "C:\\Users\\u\\AppData\\Roaming";
  const std::string paths[] = {
      "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml",
      "C:\\Windows\\ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml",
      "C:\\Users\\u\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml",
  };
  const bool reachable[] = {windir, windir, appdata};
  // Each file: absent, unreadable, or present with content from the input.
  std::string contents[3];
  bool readable[3] = {};
  for (int i = 0; i < 3; ++i) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
        break;
      case 1:
        sys.unreadable.insert(paths[i]);
        break;
      default:
        contents[i] = in.ConsumeRandomLengthString(512);
        sys.files[paths[i]] = contents[i];
        readable[i] = reachable[i];
    }
  }
  const std::string host = in.ConsumeRemainingBytesAsString();

  const ConfigCheck check = configApplied(sys, host);
  int decider = -1;
  for (int i = 0; i < 3 && decider < 0; ++i) {
    if (readable[i]) decider = i;
  }
  if (decider < 0) {
    FUZZ_CHECK(!check.found);
    FUZZ_CHECK(check.path.empty());
    return 0;
  }
  FUZZ_CHECK(check.path == paths[decider]);
  FUZZ_CHECK(check.found == (contents[decider].find(host) != std::string::npos));
  return 0;
}
