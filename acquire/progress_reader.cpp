#include "acquire/progress_reader.h"

#include "core/format.h"

namespace darvia {

Result<std::size_t> progressReader::Read(std::span<char> buf) {
  Result<std::size_t> got = r.read(buf);
  read += static_cast<std::int64_t>(got.value);
  if (total > 0) {
    // read * 100 / total, split so that a huge announced size can't overflow the product (the
    // remainder times 100 stays in range for any body below 92 petabytes).
    const std::int64_t p = read / total * 100 + read % total * 100 / total;
    if (p >= last + 5 || p == 100) {
      last = p;
      if (report) report(format("Download in corso, %d%%", p));
    }
  }
  return got;
}

}  // namespace darvia
