/*
 * Checks that assemblePage puts each font into the page as base64 at its placeholder and leaves
 * other text alone. The first tests use small made-up pages and short byte strings with exact
 * results. The last two look at the compiled template, whose contact line is already in place
 * before assemblePage runs.
 */
#include "page/assemble_page.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "deployment_settings.h"
#include "page/page_assets.h"

namespace darvia::page {
namespace {

// Views the text's bytes without copying, so the text must outlive the span; the callers here pass
// string literals.
std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(AssemblePage, ReplacesEveryOccurrenceOfEachPlaceholder) {
  const std::string page = "a{{FONT_SANS}}b{{FONT_MONO}}c{{FONT_SANS}}{{FONT_SANS}}d{{FONT_MONO}}";
  // "Man" encodes to TWFu and "Ma" to TWE=, each standing between the page's own letters.
  EXPECT_EQ(assemblePage(page, bytes("Man"), bytes("Ma")), "aTWFubTWE=cTWFuTWFudTWE=");
}

TEST(AssemblePage, PageWithoutPlaceholdersIsUnchanged) {
  // Near misses that must stay: an unknown name, single braces, lower case and a placeholder this
  // step doesn't fill.
  const std::string page = "<p>{{FONT}} {FONT_SANS} {{font_mono}} {{CONTACT_LINE}}</p>\r\n\xC2\xB7";
  EXPECT_EQ(assemblePage(page, bytes("x"), bytes("y")), page);
  EXPECT_EQ(assemblePage("", bytes("x"), bytes("y")), "");
}

// Each font goes to its own placeholder, whatever their order in the page.
TEST(AssemblePage, FontsGoToTheirOwnPlaceholders) {
  EXPECT_EQ(assemblePage("[{{FONT_MONO}}|{{FONT_SANS}}]", bytes("sans"), bytes("mono")),
            "[bW9ubw==|c2Fucw==]");
}

// RFC 4648 test vectors: lengths 0 to 6 cover every remainder modulo 3, with and without padding.
TEST(AssemblePage, EncodesFontsAsPaddedStandardBase64) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assemblePage("url({{FONT_SANS}})", bytes(c.in), {}), "url(" + std::string(c.out) + ")")
        << "input '" << c.in << "'";
  }
  // The standard alphabet's last two letters, not the URL-safe ones.
  const unsigned char high[] = {0xFB, 0xFF, 0xBF};
  // The bits of FB FF BF split into 62, 63, 62, 63, which gives "+/+/".
  EXPECT_EQ(assemblePage("{{FONT_MONO}}", {}, high), "+/+/");
}

TEST(AssemblePage, CompiledPageHasBothFontsInlinedAndNoPlaceholderLeft) {
  const std::string page = assemblePage(pageTemplate(), fontSans(), fontMono());
  EXPECT_EQ(page.find("{{"), std::string::npos);
  // The final "g" also holds the top four bits of the font's fifth byte, which must therefore be
  // zero.
  EXPECT_NE(page.find("data:font/woff2;base64,d09GMg"), std::string::npos);  // "wOF2" signature
  EXPECT_NE(pageTemplate().find("{{FONT_SANS}}"), std::string_view::npos);
  EXPECT_NE(pageTemplate().find("{{FONT_MONO}}"), std::string_view::npos);
  EXPECT_EQ(pageTemplate().find("{{CONTACT_LINE}}"), std::string_view::npos);
}

// The compiled page's footer holds the deployment's contact line, escaped as HTML text.
TEST(AssemblePage, FooterHoldsTheConfiguredContactLine) {
  // Built in one pass, so the "&" of an entity just added isn't escaped again.
  std::string escaped;
  for (const char c : std::string_view(settings::contactLine)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  // The search is literal: the template must spell entities exactly as above, such as &#39; for an
  // apostrophe, and hold nothing else in the span.
  EXPECT_NE(pageTemplate().find("<footer><span>" + escaped + "</span>"), std::string_view::npos) << escaped;
}

}  // namespace
}  // namespace darvia::page
