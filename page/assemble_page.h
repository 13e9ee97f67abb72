#pragma once
// Inlines the fonts into the page text before the window loads it.
#include <span>
#include <string>
#include <string_view>

namespace darvia::page {

// Every "{{FONT_SANS}}" in `page` becomes the standard padded Base64 of `sans`, then every
// "{{FONT_MONO}}" that of `mono`; in the page each stands inside a font/woff2 data URL.
// A page without placeholders comes back unchanged.
std::string assemblePage(std::string_view page, std::span<const unsigned char> sans,
                         std::span<const unsigned char> mono);

}  // namespace darvia::page
