#include "acquire/installer_name.h"

#include <gtest/gtest.h>

#include <string>

namespace darvia {
namespace {

struct NameCase {
  std::string name;
  const char* version;  // nullptr: not an installer name
};

// The names RustDesk gives its 64-bit Windows installer, and near misses: other case, another
// processor, another package, extra text around the name, versions that are no dotted numbers.
TEST(InstallerName, OfficialNamesOnlyWithTheirVersion) {
  const NameCase cases[] = {
      {"rustdesk-1.4.0-x86_64.msi", "1.4.0"},
      {"rustdesk-1.3.9-x86_64.msi", "1.3.9"},
      {"rustdesk-10.20.300.4-x86_64.msi", "10.20.300.4"},
      {"rustdesk-1-x86_64.msi", "1"},
      {"RustDesk-1.4.0-x86_64.msi", nullptr},
      {"rustdesk-1.4.0-x86_64.MSI", nullptr},
      {"rustdesk-1.4.0-x86_64.exe", nullptr},
      {"rustdesk-1.4.0-aarch64.exe", nullptr},
      {"rustdesk-1.4.0-x86-sciter.exe", nullptr},
      {"rustdesk-1.4.0.exe", nullptr},
      {"rustdesk-v1.4.0-x86_64.msi", nullptr},
      {"rustdesk-1.4.0-beta-x86_64.msi", nullptr},
      {"rustdesk-1..4-x86_64.msi", nullptr},
      {"rustdesk-1.4.-x86_64.msi", nullptr},
      {"rustdesk-.4-x86_64.msi", nullptr},
      {"rustdesk--x86_64.msi", nullptr},
      {"rustdesk-\xd9\xa1.4-x86_64.msi", nullptr},  // an Arabic-Indic digit one
      {" rustdesk-1.4.0-x86_64.msi", nullptr},
      {"rustdesk-1.4.0-x86_64.msi\n", nullptr},
      {"rustdesk-1.4.0-x86_64.msi.part", nullptr},
      {"sub\\rustdesk-1.4.0-x86_64.msi", nullptr},
      {"", nullptr},
  };
  for (const NameCase& c : cases) {
    std::string version = "unchanged";
    EXPECT_EQ(installerName(c.name, &version), c.version != nullptr) << '"' << c.name << '"';
    EXPECT_EQ(version, c.version != nullptr ? c.version : "unchanged") << '"' << c.name << '"';
    EXPECT_EQ(installerName(c.name), c.version != nullptr) << '"' << c.name << '"';
  }
}

// No Windows file name is longer than 255 bytes: a longer name is refused before any matching.
TEST(InstallerName, AtMost255Bytes) {
  const auto named = [](std::size_t length) {
    const std::string head = "rustdesk-1.0", tail = "-x86_64.msi";
    return head + std::string(length - head.size() - tail.size(), '3') + tail;
  };
  EXPECT_TRUE(installerName(named(kMaxInstallerName)));
  EXPECT_FALSE(installerName(named(kMaxInstallerName + 1)));
}

}  // namespace
}  // namespace darvia
