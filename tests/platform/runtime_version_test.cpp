/*
 * Checks how a runtime version is parsed, how one is chosen from the recorded candidates, and
 * which DLL path it leads to. The choice depends on a callback that says whether a version is
 * usable, so no runtime has to be installed.
 */
#include "platform/runtime_version.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace darvia {
namespace {

TEST(RuntimeVersion, OnlyFourWholeNumbers) {
  EXPECT_EQ(parseRuntimeVersion("120.0.2210.91"), (RuntimeVersion{120, 0, 2210, 91}));
  EXPECT_EQ(parseRuntimeVersion("0.0.0.0"), (RuntimeVersion{0, 0, 0, 0}));
  // Nine digits is the longest part accepted; the ten digits of 1234567890 are refused below.
  EXPECT_EQ(parseRuntimeVersion("999999999.1.2.3"), (RuntimeVersion{999999999, 1, 2, 3}));
  // Path separators and dots are among the refused texts, which matters because the version
  // becomes a folder name in the DLL path.
  for (const char* text :
       {"", "120", "120.0.2210", "120.0.2210.91.1", "120..2210.91", ".120.0.2210", "120.0.2210.",
        "120.0.2210.91 ", " 120.0.2210.91", "-1.0.0.0", "+1.0.0.0", "1234567890.0.0.0", "..\\..\\x.0.0.0",
        "120.0.2210.91\\..", "120.0.2210.9a", "120/0.2210.91"}) {
    EXPECT_EQ(parseRuntimeVersion(text), std::nullopt) << text;
  }
}

TEST(RuntimeVersion, ChoosesTheHighestUsableVersionFromTheMinimumOn) {
  std::set<std::string> installed = {"120.0.2210.91", "121.0.2277.83", "102.0.0.0", "101.0.1210.53",
                                     "86.0.616.0"};
  std::vector<std::string> asked;
  // Records each version it is asked about, so the test can also prove that some were never looked
  // up.
  auto usable = [&](const std::string& v) {
    asked.push_back(v);
    return installed.count(v) != 0;
  };
  EXPECT_EQ(chooseRuntimeVersion({"120.0.2210.91", "121.0.2277.83"}, usable), "121.0.2277.83");
  EXPECT_EQ(chooseRuntimeVersion({"122.0.1.1", "120.0.2210.91", "", "garbage"}, usable), "120.0.2210.91");
  EXPECT_EQ(chooseRuntimeVersion({"102.0.0.0"}, usable), "102.0.0.0");
  // Forgets the earlier questions, so that the emptiness check below covers only the next call.
  asked.clear();
  // Older than the page needs (Chromium 102): as if there were none.
  EXPECT_EQ(chooseRuntimeVersion({"101.0.1210.53", "86.0.616.0", "0.0.0.0", "", "1.2.3"}, usable),
            std::nullopt);
  EXPECT_TRUE(asked.empty()) << "a version below the minimum or malformed is not even looked for";
  EXPECT_EQ(chooseRuntimeVersion({}, usable), std::nullopt);
}

TEST(RuntimeVersion, DllOfAPerMachineRuntime) {
  EXPECT_EQ(runtimeDllPath("C:\\Program Files (x86)", "120.0.2210.91"),
            "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\EBWebView\\x64\\"
            "EmbeddedBrowserWebView.dll");
}

}  // namespace
}  // namespace darvia
