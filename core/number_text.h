#pragma once
// Numbers as text without the C library's printf and strtod (whose engines are 37 KB of the
// release): whole numbers padded as %0*d and %0*x pad them, and the two conversions of a double
// the program's JSON and format texts need, both exact (the nearest double, the correctly rounded
// digits), done on big whole numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace darvia {

// The value in decimal, at least `width` characters, zeros after the sign: printf's "%0*lld".
std::string zeroPadded(std::int64_t value, int width);
// The value in hexadecimal, at least `width` digits: printf's "%0*llx", or "%0*llX" when upper.
std::string hexPadded(std::uint64_t value, int width, bool upper = false);
// printf's "%.*g": `precision` significant digits (0 is read as 1), trailing zeros dropped, the
// exponent form ("1e+300", "4.94066e-324") below 1e-4 and from 10^precision on; "inf", "-inf",
// "nan".
std::string generalText(double value, int precision);
// The double nearest to a decimal number in JSON's form (-?digits[.digits][(e|E)[+-]digits]),
// ties to the even one, ±infinity past the range: what strtod reads from such a text. Text in
// another form gives an unspecified value.
double readDecimal(std::string_view text);

}  // namespace darvia
