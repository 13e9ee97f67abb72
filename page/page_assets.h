#pragma once
// The page and its two fonts as compiled into the program.
#include <span>
#include <string_view>

namespace darvia::page {

// The page's HTML with the deployment's contact line already filled in; the two font
// placeholders are still in it (see assemblePage).
std::string_view pageTemplate();
// Geist and Geist Mono, variable weight, WOFF2.
std::span<const unsigned char> fontSans();
std::span<const unsigned char> fontMono();

}  // namespace darvia::page
