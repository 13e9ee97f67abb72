// The simulator reads RustDesk's --config text as RustDesk does; the shipped deployment settings
// must come out of it as the same server the program checks for.
#include "server_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "deployment_settings.h"

namespace {

using rdsim::parseServerConfig;
using rdsim::ServerConfig;

// Stands inside the export texts below as well, already encoded there. A change here must come
// with new export texts, or the key comparisons fail.
const std::string kKey = "nL1bDxr7lM4bYv6k3Qh0aJt5o8s2Wc9ePfRgUyVzXiA=";
// {"host":"rd.darvia.example","relay":"rd.darvia.example","api":"https://api.rd.darvia.example","key":kKey}
const std::string kExport =
    "9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmcukGch9y"
    "L6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye";

// Host, key and API address of the shipped text are compared with the separate settings constants.
// The relay is not compared, so a change to it alone would pass here.
TEST(ServerConfigTest, ShippedSettingsNameTheSameServer) {
  const std::optional<ServerConfig> config = parseServerConfig(darvia::settings::serverConfig);
  // Has to stop the test: the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->host, darvia::settings::serverHost);
  EXPECT_EQ(config->key, darvia::settings::serverKey);
  EXPECT_EQ(config->api, darvia::settings::apiServer);
}

// A field the text doesn't give must come back as an empty string, not make the parse fail. In the
// last case "rustdesk-HOST=h.example,Key=k,RELAY=r" gives host "h.example", key "k" and relay "r",
// with an empty API address.
TEST(ServerConfigTest, ReadsWhatRustDeskReads) {
  struct Case {
    const char* name;
    std::string text;
    // Filled by position in the table: host, key, API address, relay. Reordering the fields of
    // ServerConfig would silently swap the expected values.
    ServerConfig want;
  };
  const Case cases[] = {
      {"export", kExport, {"rd.darvia.example", kKey, "https://api.rd.darvia.example", "rd.darvia.example"}},
      // {"host":"rd.darvia.example","key":kKey}: absent fields are empty
      {"export without api and relay",
       "9JSPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0"
       "N3boJye",
       {"rd.darvia.example", kKey, "", ""}},
      {"plain form",
       "host=rd.darvia.example,key=" + kKey + ",api=https://api.x",
       {"rd.darvia.example", kKey, "https://api.x", ""}},
      {"plain form, names in any case, text before host",
       "rustdesk-HOST=h.example,Key=k,RELAY=r",
       {"h.example", "k", "", "r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ServerConfig> got = parseServerConfig(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->host, c.want.host);
    EXPECT_EQ(got->key, c.want.key);
    EXPECT_EQ(got->api, c.want.api);
    EXPECT_EQ(got->relay, c.want.relay);
  }
}

TEST(ServerConfigTest, IgnoresWhatRustDeskIgnores) {
  // An export is Base64 written backwards, so its padding would stand in front, and substr(1)
  // drops the last character of the Base64 text, not the first.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"padded export as copied from the GUI", "==" + kExport},
      {"standard Base64 ('/' where '_' belongs)",
       "0nI/IiOignIsISPBlGW6ZVeVdmUmBVZ5M2VyMHOvVDdKFGMoF1MrZjdZJGNNx2NyhHRiFDTuJiOikXZrJCLiUGbw1WY4V"
       "mLhlmdyFGZuQmcukGch9yL6MHc0RHaiojIpBXYiwiIlxGctFGel5SYpZnchRmLkJnI6ISehxWZyJCLiUGbw1WY4VmLhl"
       "mdyFGZuQmciojI0N3boJye"},
      {"not reversed", std::string(kExport.rbegin(), kExport.rend())},
      {"cut by one character", kExport.substr(1)},
      {"Base64 of text that is no JSON", "0nI9EWZwl2Lk52ZhVnLkJ3LyRHI6ISawFmIsISN5lGZ5NmcuQjdyVmI6ISeltmI"},
      {"JSON array",
       "0lI9EUaYpnV5V1ZSZGUllzYXJzc48WN0pUYwgWUzsmN2llY00Eb3IHeEJWMM5mIsISZsBXbhhXZuEWa2JXYk5CZyJyW"},
      {"key that is a number", "9VjOikXZrJCLiUGbw1WY4VmLhlmdyFGZuQmciojI0N3boJye"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ServerConfig> got = parseServerConfig(c.text);
    // Rejection has two accepted shapes, no value or a value with an empty host, so a caller has
    // to test for both. The order of the two operands keeps the host from being read out of an
    // empty optional.
    EXPECT_TRUE(!got.has_value() || got->host.empty());
  }
}

}  // namespace
