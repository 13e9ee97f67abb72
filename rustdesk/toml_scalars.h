#pragma once
// The small pieces of TOML's grammar that rustdesk/toml_reader.cpp reads values with: character
// classes, integers, the shape of the other scalars, and UTF-8 for \u escapes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace darvia::toml {

// What a bare key is made of.
bool isBareKeyChar(char c);
// What a number, a date or a boolean is made of.
bool isTokenChar(char c);
bool isDigit(char c);
// Control characters other than tab may not appear in strings.
bool isControl(char c);
// A hexadecimal digit's value; 99 for any other character.
int digitValue(char c);
// A TOML integer (decimal with an optional sign, or 0x / 0o / 0b), underscores only between
// digits; nothing when the token is not one or does not fit 64 bits.
std::optional<std::int64_t> tomlInteger(std::string_view token);
// A float, a date or a time: read for its shape only (the program keeps none of them).
bool looksLikeOtherScalar(std::string_view token);
// Digits (and underscores) only, after a sign or a base prefix: meant as an integer.
bool looksLikeInteger(std::string_view token);
// YYYY-MM-DD, which a time may follow after a space.
bool isDate(std::string_view token);

}  // namespace darvia::toml
