#include <gtest/gtest.h>

#include <chrono>

#include "acquire/http_client.h"

namespace darvia {
namespace {

// The program's HTTP client gives a whole request (the release's JSON, or the installer of some
// tens of MB on a slow line) ten minutes before it gives up.
TEST(HttpRequestLimit, IsTenMinutes) { EXPECT_EQ(kHttpRequestLimit, std::chrono::seconds(600)); }

}  // namespace
}  // namespace darvia
