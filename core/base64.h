#pragma once
// Standard Base64 of RFC 4648: standard alphabet, padded with "=", no line breaks.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

std::string base64Encode(std::span<const unsigned char> bytes);
std::string base64Encode(std::string_view bytes);
// Strict decoding: only the standard alphabet, correct padding, no white space; none when invalid.
std::optional<std::vector<unsigned char>> base64Decode(std::string_view text);

}  // namespace darvia
