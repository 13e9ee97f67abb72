/*
 * Adds the platform-independent part of SHA-256 on top of newSha256 and finish(): the hex text and
 * one-call hashing of memory.
 */
#include "acquire/hash.h"

namespace darvia {

Result<std::string> Sha256::finishHex() {
  auto digest = finish();
  if (!digest.ok()) return digest.err;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * digest.value.size());
  for (std::uint8_t byte : digest.value) {
    // High half first: 0xA7 gives 'a' (10), then '7'.
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

Error Sha256::spent() { return Error::msg("SHA-256: impronta già calcolata"); }

Result<std::string> sha256Hex(std::string_view bytes) {
  auto hash = newSha256();
  if (!hash.ok()) return hash.err;
  if (Error e = hash.value->update(bytes)) return e;
  return hash.value->finishHex();
}

}  // namespace darvia
