#include "page/page_assets.h"

#include <cstddef>

// Defined in the sources that the build generates from page.html and the font files.
namespace darvia::page::embedded {
extern const unsigned char pageHtml[];
extern const std::size_t pageHtmlSize;
extern const unsigned char fontSans[];
extern const std::size_t fontSansSize;
extern const unsigned char fontMono[];
extern const std::size_t fontMonoSize;
}  // namespace darvia::page::embedded

namespace darvia::page {

std::string_view pageTemplate() {
  return {reinterpret_cast<const char*>(embedded::pageHtml), embedded::pageHtmlSize};
}

std::span<const unsigned char> fontSans() { return {embedded::fontSans, embedded::fontSansSize}; }

std::span<const unsigned char> fontMono() { return {embedded::fontMono, embedded::fontMonoSize}; }

}  // namespace darvia::page
