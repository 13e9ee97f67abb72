/*
 * Checks the reader that wraps a response body and reports download progress as it is read. The
 * fake HTTP client supplies the body in chosen chunks, the reader passes each read through and
 * adds to its count, and the callback collects the messages. The reader only refers to the body,
 * so the response has to outlive it.
 */
#include "acquire/progress_reader.h"

#include <gtest/gtest.h>

#include "tests/acquire/fake_download.h"

namespace darvia {
namespace {

using testing::FakeAnswer;
using testing::FakeHttpClient;

// Reads the whole body in pieces of the given sizes (the last size repeats) and returns the reports.
std::vector<std::string> readAll(std::vector<std::string> chunks, std::int64_t total, Error readError = {}) {
  FakeHttpClient http;
  FakeAnswer answer;
  answer.chunks = std::move(chunks);
  answer.readError = readError;
  http.answers["u"] = answer;
  auto resp = http.get("u", {});
  std::vector<std::string> reports;
  // The two zeros are the starting values of the bytes read and of the last percentage reported.
  progressReader reader{*resp.value.body, total, 0, 0, [&](const std::string& d) { reports.push_back(d); }};
  char buf[4096];
  for (;;) {
    // The fake gives at most one chunk per read, so a chunk that fits the buffer is one step of
    // the count. The read that ends the loop goes through the reader too and can report.
    auto got = reader.Read(buf);
    if (!got.ok() || got.value == 0) break;
  }
  return reports;
}

std::vector<std::string> pieces(std::initializer_list<std::size_t> sizes) {
  std::vector<std::string> out;
  for (std::size_t s : sizes) out.emplace_back(s, 'x');
  return out;
}

std::vector<std::string> percents(std::initializer_list<int> ps) {
  std::vector<std::string> out;
  for (int p : ps) out.push_back("Download in corso, " + std::to_string(p) + "%");
  return out;
}

// A report needs 5 points more than the last one: 7, 9, 11, 71 reports 7 and 71. Exactly 100 is
// reported on every read that finds it, hence the repeat at the end; 120 is not repeated.
// Percentages round down: 4 of 21 is 19, and 5 of 21 is 23, only 4 more.
TEST(ProgressReader, ReportsInStepsOfAtLeastFivePoints) {
  const struct {
    const char* what;
    std::vector<std::string> chunks;
    std::int64_t total;
    std::vector<std::string> reports;
  } cases[] = {
      {"one point at a time", pieces({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 100, percents({5, 10})},
      {"4% never reported", pieces({4}), 100, {}},
      {"jumps report where they land", pieces({7, 2, 2, 60, 3, 26}), 100, percents({7, 71, 100, 100})},
      {"100 on the end read too", pieces({100}), 100, percents({100, 100})},
      {"truncated down", pieces({4, 1}), 21, percents({19})},
      {"above 100 by the same rule", pieces({50, 50, 3, 2, 4, 1, 10}), 100,
       percents({50, 100, 105, 110, 120})},
      {"size 0 reports nothing", pieces({10, 10}), 0, {}},
      {"negative size reports nothing", pieces({10, 10}), -5, {}},
      {"short body stops below 100", pieces({30, 30}), 100, percents({30, 60})},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.chunks, c.total), c.reports) << c.what;
}

TEST(ProgressReader, PassesCountAndErrorThroughUnchanged) {
  FakeHttpClient http;
  FakeAnswer answer;
  answer.chunks = {"abcdef"};
  answer.readError = Error::msg("connessione interrotta");
  http.answers["u"] = answer;
  auto resp = http.get("u", {});
  int reports = 0;
  progressReader reader{*resp.value.body, 6, 0, 0, [&](const std::string&) { ++reports; }};
  // Smaller than the six-byte chunk, so the fake splits it into reads of 4 and 2, and the error
  // comes alone on the third.
  char buf[4];
  auto first = reader.Read(buf);
  EXPECT_EQ(first.value, 4u);
  EXPECT_TRUE(first.ok());
  EXPECT_EQ(std::string(buf, 4), "abcd");
  auto second = reader.Read(buf);
  EXPECT_EQ(second.value, 2u);
  auto third = reader.Read(buf);
  EXPECT_EQ(third.value, 0u);
  EXPECT_EQ(third.err.message(), "connessione interrotta");
  EXPECT_EQ(reader.read, 6);
  EXPECT_EQ(reader.last, 100);
  EXPECT_EQ(reports, 3);  // 66, 100, and 100 again on the failing read
}

TEST(ProgressReader, HugeAnnouncedSizeDoesNotOverflow) {
  // 8192 bytes of such a total is still 0 percent, below the first step, so nothing may be
  // reported.
  EXPECT_EQ(readAll(pieces({4096, 4096}), INT64_MAX), std::vector<std::string>{});
}

}  // namespace
}  // namespace darvia
