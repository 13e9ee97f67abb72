#include "rustdesk/config_check.h"

#include <gtest/gtest.h>

#include "tests/support/fake_system.h"

namespace darvia {
namespace {

const std::string kSystem =
    "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml";
const std::string kLocalService =
    "C:\\Windows\\ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml";
const std::string kUser = "C:\\Users\\Tecnico\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml";
const std::string kHost = "rd.example.it";

TEST(ConfigApplied, FirstReadableCandidateDecides) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::set<std::string> unreadable;
    ConfigCheck want;
  } cases[] = {
      {"system file lacks the host, user file has it",
       {{kSystem, "rendezvous_server = 'other.it'"}, {kUser, "rd.example.it"}},
       {},
       {false, kSystem}},
      {"only the user's file, with the host",
       {{kUser, "[options]\ncustom-rendezvous-server = 'rd.example.it'\n"}},
       {},
       {true, kUser}},
      {"unreadable system file is skipped",
       {{kSystem, "rd.example.it"}, {kLocalService, "host = 'rd.example.it:21116'"}},
       {kSystem},
       {true, kLocalService}},
      {"host only in a comment", {{kSystem, "# was rd.example.it\n"}}, {}, {true, kSystem}},
      {"host inside a longer name", {{kSystem, "srv = 'rd.example.it.old'"}}, {}, {true, kSystem}},
      {"case matters", {{kSystem, "RD.EXAMPLE.IT"}, {kUser, kHost}}, {}, {false, kSystem}},
      {"no file", {}, {}, {false, ""}},
  };
  for (const Case& c : cases) {
    testing::FakeSystem sys;
    sys.envVars = {{"WINDIR", "C:\\Windows"}, {"APPDATA", "C:\\Users\\Tecnico\\AppData\\Roaming"}};
    sys.files = c.files;
    sys.unreadable = c.unreadable;
    const ConfigCheck got = configApplied(sys, kHost);
    EXPECT_EQ(got.found, c.want.found) << c.name;
    EXPECT_EQ(got.path, c.want.path) << c.name;
  }
}

TEST(ConfigApplied, UnsetVariablesLeaveRelativePaths) {
  testing::FakeSystem sys;
  sys.files["RustDesk\\config\\RustDesk2.toml"] = kHost;
  const ConfigCheck got = configApplied(sys, kHost);
  EXPECT_TRUE(got.found);
  EXPECT_EQ(got.path, "RustDesk\\config\\RustDesk2.toml");
}

}  // namespace
}  // namespace darvia
