/*
 * Fills the font placeholders in two passes; Base64 contains no braces, so the first font cannot
 * introduce a placeholder for the second.
 */
#include "page/assemble_page.h"

#include "core/base64.h"
#include "core/text.h"

namespace darvia::page {

std::string assemblePage(std::string_view page, std::span<const unsigned char> sans,
                         std::span<const unsigned char> mono) {
  const std::string withSans = replaceAll(page, "{{FONT_SANS}}", base64Encode(sans));
  return replaceAll(withSans, "{{FONT_MONO}}", base64Encode(mono));
}

}  // namespace darvia::page
