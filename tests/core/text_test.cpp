/*
 * Holds the text and Base64 helpers to exact outputs for fixed inputs, mostly edge cases such as
 * empty text, multi-byte characters and malformed bytes. Where a loop reads a converted value,
 * success is asserted first. The tests share no state, so their order is free.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include "core/base64.h"

namespace darvia {
namespace {

TEST(Utf, RoundTripsAndRejectsInvalidInput) {
  const std::string samples[] = {"", "abc", "già · ok", "\xf0\x9f\x98\x80 emoji", "\xe2\x80\xa8"};
  for (const auto& s : samples) {
    auto w = utf8ToUtf16(s);
    ASSERT_TRUE(w.ok()) << s;
    EXPECT_EQ(utf16ToUtf8(w.value), s);
  }
  // U+1F600 less 0x10000 is 0xF600: its top ten bits give D83D, its low ten DE00.
  EXPECT_EQ(utf8ToUtf16("\xf0\x9f\x98\x80").value, std::u16string(u"\xD83D\xDE00"));
  // In turn: a byte UTF-8 never uses, a lead byte cut short, an overlong NUL, an encoded
  // surrogate, a stray continuation byte.
  for (const char* bad : {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "a\x80"})
    EXPECT_FALSE(utf8ToUtf16(bad).ok()) << bad;
  EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\xef\xbf\xbdx");
}

TEST(TrimSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trimSpace(" \t\r\n123456789\r\n"), "123456789");
  EXPECT_EQ(trimSpace("a b"), "a b");
  EXPECT_EQ(trimSpace(""), "");
  EXPECT_EQ(trimSpace(" \n "), "");
  EXPECT_EQ(trimSpace("\xc2\xa0"
                      "x"
                      "\xe2\x80\xa8"),
            "x");
  // The final à is C3 A0; trimming single bytes could take A0 for a no-break space and cut the
  // letter.
  EXPECT_EQ(trimSpace("già"), "già");
  EXPECT_EQ(trimSpace("\xe3\x80\x80"
                      "Done!"
                      "\xe3\x80\x80"),
            "Done!");
}

TEST(JoinPath, BackslashesAndAnEmptyFirstComponentDropped) {
  EXPECT_EQ(joinPath({"C:\\Program Files", "RustDesk", "rustdesk.exe"}),
            "C:\\Program Files\\RustDesk\\rustdesk.exe");
  EXPECT_EQ(joinPath({"", "RustDesk", "rustdesk.exe"}), "RustDesk\\rustdesk.exe");
  EXPECT_EQ(joinPath({"C:\\", "x"}), "C:\\x");
  EXPECT_EQ(baseName("C:\\a\\rustdesk-1.4.0-x86_64.exe"), "rustdesk-1.4.0-x86_64.exe");
  EXPECT_EQ(dirName("C:\\a\\b.exe"), "C:\\a");
  EXPECT_EQ(dirName("b.exe"), "");
}

TEST(ReplaceAll, EveryOccurrence) {
  EXPECT_EQ(replaceAll("pw x pw", "pw", "********"), "******** x ********");
  // Matches are taken from the left without overlap, leaving the third "a".
  EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (auto [plain, enc] : vectors) {
    EXPECT_EQ(base64Encode(std::string_view(plain)), enc);
    auto dec = base64Decode(enc);
    ASSERT_TRUE(dec.has_value());
    EXPECT_EQ(std::string(dec->begin(), dec->end()), plain);
  }
  const unsigned char bytes[] = {0xfb, 0xff, 0xfe};
  EXPECT_EQ(base64Encode(std::span<const unsigned char>(bytes)), "+//+");
  // Short, missing or excess padding, nonzero leftover bits ("Zh=="), padding midway, a space and
  // the URL-safe alphabet are all refused.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm8=Zm8=", "Zm 9", "Zm-_"})
    EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace darvia
