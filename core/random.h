#pragma once
// The seam to the operating system's cryptographically secure random source.
#include <span>

#include "core/error.h"

namespace darvia {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills the buffer with secure random bytes, or returns the source's error.
  virtual Error fill(std::span<unsigned char> out) = 0;
};

// BCryptGenRandom with the system-preferred generator (Windows builds only).
RandomSource& realRandom();

}  // namespace darvia
