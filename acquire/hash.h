#pragma once
// SHA-256 by the platform's own implementation, fed piece by piece while a file streams past:
// Windows' CNG (bcrypt.dll, bound from the system folder) in the program, OpenSSL in native
// builds. acquire/hash_win.cpp and acquire/hash_posix.cpp are the two implementations.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace darvia {

class Sha256 {
 public:
  virtual ~Sha256() = default;  // releases the platform's hash object
  // Feeds the next bytes.
  virtual Error update(std::span<const char> bytes) = 0;
  // The digest of everything fed so far. The object is spent afterwards: a further update() or
  // finish() fails.
  virtual Result<std::array<std::uint8_t, 32>> finish() = 0;
  // finish() as 64 lowercase hex digits.
  Result<std::string> finishHex();

 protected:
  // The error of a call on a spent hash.
  static Error spent();
};

// A new, empty hash; an error when the platform can't give one.
Result<std::unique_ptr<Sha256>> newSha256();

// The digest of bytes held in memory, as 64 lowercase hex digits.
Result<std::string> sha256Hex(std::string_view bytes);

}  // namespace darvia
