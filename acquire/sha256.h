#pragma once
// SHA-256 (FIPS 180-4), fed piece by piece while a file streams past.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace darvia {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest of everything fed so far. The object is spent afterwards.
  std::array<std::uint8_t, 32> finish();
  // finish() as 64 lowercase hex digits.
  std::string finishHex();

 private:
  void block(const std::uint8_t* p);

  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buf_{};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;  // bytes fed
};

}  // namespace darvia
