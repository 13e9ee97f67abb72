// Base64: encoding then decoding gives the bytes back; a text the strict decoder accepts is the one
// and only encoding of what it decodes to.
#include <cstddef>
#include <cstdint>

#include "core/base64.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  const std::string encoded = base64Encode(bytes);
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  FUZZ_CHECK(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
             std::string::npos);
  const auto back = base64Decode(encoded);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(std::vector<unsigned char>(bytes.begin(), bytes.end()) == *back);

  const auto text = fuzz::asText(data, size);
  if (const auto decoded = base64Decode(text)) {
    FUZZ_CHECK(base64Encode(std::span<const unsigned char>(*decoded)) == text);
  }
  return 0;
}
