#pragma once
// A stream that passes a response body through and reports the download's percentage.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "acquire/http_client.h"

namespace darvia {

struct progressReader {
  HttpBody& r;                                            // the stream read
  std::int64_t total = 0;                                 // expected bytes; 0 or less: nothing is reported
  std::int64_t read = 0;                                  // bytes read so far
  std::int64_t last = 0;                                  // last percentage reported
  std::function<void(const std::string& detail)> report;  // receives "Download in corso, <p>%"

  // Reads from r and returns exactly what r returned. Reports p = read * 100 / total (truncated)
  // when it is at least 5 points above the last report, or exactly 100 (so 100 repeats on every
  // further read, the final one that only signals the end included).
  Result<std::size_t> Read(std::span<char> buf);
};

}  // namespace darvia
