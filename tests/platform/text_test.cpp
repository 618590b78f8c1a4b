/*
 * Table tests for the code-page aware byte scanners FindByte, FindFirstOf, FindLastOf, FindText,
 * IsLeadByte and NextChar. Each search runs on the same bytes under a double-byte code page and
 * again under kLatin1. This shows that a trail byte equal to a backslash, line feed or quote is
 * matched only when no lead byte comes before it. A zero byte ends the text, and a lead byte with
 * nothing after it counts as one character. Code page 0 stands for ProcessCodePage, and codeset
 * names map onto the supported pages.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::kCodePageSjis;
using platform::kCodePageUtf8;
using platform::kNotFound;
using namespace std::string_literals;

// A single-byte page with no lead bytes, serving as the control where every byte stands alone.
constexpr unsigned kLatin1 = 28591;

// 表 in code page 932 is 0x95 0x5C: its trail byte is a backslash.
const std::string kHyoSjis = "\x95\x5C";
// 表 in UTF-8.
const std::string kHyoUtf8 = "\xE8\xA1\xA8";

TEST(Text, FindByteStepsOverDoubleByteCharacters) {
  struct Case {
    unsigned codePage;
    std::string text;
    char c;
    std::size_t from;
    std::size_t expected;
  };
  // Case 0 traced: the bytes are C,:,\,0x95,0x5C,\,a. Starting at 3, the pair 0x95 0x5C is skipped
  // as one character, so the first backslash found is at 5. Under kLatin1 the same trail byte is
  // found at 1.
  const Case cases[] = {
      {kCodePageSjis, "C:\\" + kHyoSjis + "\\a", '\\', 3, 5},
      {kCodePageSjis, kHyoSjis, '\\', 0, kNotFound},
      {kLatin1, kHyoSjis, '\\', 0, 1},
      // A line feed right behind a lead byte is its trail byte, not a line end.
      {kCodePageSjis, "\x81\nab\n", '\n', 0, 4},
      {kLatin1, "\x81\nab\n", '\n', 0, 1},
      // A zero byte ends the text.
      {kCodePageSjis, "ab\0\n"s, '\n', 0, kNotFound},
      {kCodePageSjis, "\x95\0\\"s, '\\', 0, kNotFound},
      {kCodePageSjis, "ab\0\n"s, '\0', 0, 2},
      {kCodePageUtf8, "ab"s, '\0', 0, kNotFound},
      // A lead byte at the very end stands alone.
      {kCodePageSjis, "a\x95", '\x95', 0, 1},
      {kCodePageUtf8, kHyoUtf8 + "\\", '\\', 0, 3},
      // A cut UTF-8 sequence: each byte is a character of its own.
      {kCodePageUtf8, "\xE8\\x", '\\', 0, 1},
      {kCodePageUtf8, "\xE8\xA1/", '/', 0, 2},
      {kCodePageUtf8, "a/b/c", '/', 2, 3},
      {kCodePageUtf8, "a/b", '/', 7, kNotFound},
      {kCodePageUtf8, "", '/', 0, kNotFound},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(platform::FindByte(c.codePage, c.text, c.c, c.from), c.expected) << "case " << i;
  }
}

TEST(Text, FindFirstOfAndFindLastOf) {
  struct Case {
    unsigned codePage;
    std::string text;
    std::string_view marks;
    std::size_t first;
    std::size_t last;
  };
  // For "C:\" followed by 表 under code page 932, first and last are both 2 because byte 4 is a
  // trail byte; under kLatin1 the last match is 4. An empty mark set finds nothing, and a zero
  // byte hides any mark after it.
  const Case cases[] = {
      {kCodePageSjis, "C:\\" + kHyoSjis, "\\/", 2, 2},
      {kLatin1, "C:\\" + kHyoSjis, "\\/", 2, 4},
      {kCodePageSjis, "a/b\\c.d", "\\/", 1, 3},
      {kCodePageSjis, "a.b" + kHyoSjis + ".c", ".", 1, 5},
      {kCodePageSjis, "abc", "\\/", kNotFound, kNotFound},
      {kCodePageSjis, "a\\\0\\"s, "\\", 1, 1},
      {kCodePageUtf8, kHyoUtf8 + "/" + kHyoUtf8 + "/x", "/", 3, 7},
      {kCodePageUtf8, "", "/", kNotFound, kNotFound},
      {kCodePageUtf8, "a/b", "", kNotFound, kNotFound},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(platform::FindFirstOf(c.codePage, c.text, c.marks), c.first) << "case " << i;
    EXPECT_EQ(platform::FindLastOf(c.codePage, c.text, c.marks), c.last) << "case " << i;
  }
}

TEST(Text, FindTextNeverStartsOnATrailByte) {
  struct Case {
    unsigned codePage;
    std::string text;
    std::string needle;
    std::size_t from;
    std::size_t expected;
  };
  // Matching is case-sensitive, as ".html" is not found in "a.HTML". An empty needle matches at
  // `from` when from is at most the size (1 gives 1), but past the end it gives kNotFound (4 in a
  // 3-byte text).
  const Case cases[] = {
      // "\html" starts on the trail byte of 表 first, then on its own.
      {kCodePageSjis, kHyoSjis + "html \\html", "\\html", 0, 7},
      {kLatin1, kHyoSjis + "html \\html", "\\html", 0, 1},
      {kCodePageSjis, "a.html.htm", ".htm", 0, 1},
      {kCodePageSjis, "a.html.htm", ".htm", 2, 6},
      {kCodePageSjis, "a.HTML", ".html", 0, kNotFound},
      {kCodePageSjis, "C:\\" + kHyoSjis + "\\back-$$1", "back-$$", 0, 6},
      {kCodePageSjis, "ab", "abc", 0, kNotFound},
      {kCodePageSjis, "a\0.html"s, ".html", 0, kNotFound},
      {kCodePageUtf8, kHyoUtf8 + kHyoUtf8, kHyoUtf8, 1 * 3, 3},
      {kCodePageUtf8, "abc", "", 1, 1},
      {kCodePageUtf8, "abc", "", 4, kNotFound},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(platform::FindText(c.codePage, c.text, c.needle, c.from), c.expected) << "case " << i;
  }
}

TEST(Text, LeadBytesAndCharacterLengths) {
  // Under code page 932 the lead bytes are 0x81–0x9F and 0xE0–0xFC; 0xA0–0xDF are single-byte
  // characters.
  EXPECT_FALSE(platform::IsLeadByte(kCodePageSjis, 0x80));
  EXPECT_TRUE(platform::IsLeadByte(kCodePageSjis, 0x81));
  EXPECT_TRUE(platform::IsLeadByte(kCodePageSjis, 0x9F));
  EXPECT_FALSE(platform::IsLeadByte(kCodePageSjis, 0xA0));  // half-width katakana
  EXPECT_FALSE(platform::IsLeadByte(kCodePageSjis, 0xDF));
  EXPECT_TRUE(platform::IsLeadByte(kCodePageSjis, 0xE0));
  EXPECT_TRUE(platform::IsLeadByte(kCodePageSjis, 0xFC));
  EXPECT_FALSE(platform::IsLeadByte(kCodePageSjis, 0xFD));
  EXPECT_FALSE(platform::IsLeadByte(kCodePageSjis, '\\'));
  EXPECT_TRUE(platform::IsLeadByte(kCodePageUtf8, 0xE8));
  // 0xC1 could only begin an overlong form and 0xA1 is a continuation byte, so neither counts as a
  // UTF-8 lead.
  EXPECT_FALSE(platform::IsLeadByte(kCodePageUtf8, 0xC1));
  EXPECT_FALSE(platform::IsLeadByte(kCodePageUtf8, 0xA1));
  EXPECT_FALSE(platform::IsLeadByte(kLatin1, 0x95));

  struct Case {
    unsigned codePage;
    std::string text;
    std::size_t pos;
    std::size_t expected;
  };
  // NextChar returns the position after the character at pos. A position past the end is clamped
  // to the size ("ab", 5 gives 2). Any truncated, overlong, surrogate or above-range UTF-8
  // sequence advances by a single byte.
  const Case cases[] = {
      {kCodePageSjis, kHyoSjis, 0, 2},           {kCodePageSjis, "\x95", 0, 1},
      {kCodePageSjis, "\xA0\\", 0, 1},           {kCodePageSjis, "ab", 5, 2},
      {kCodePageUtf8, "\xF0\x9F\x98\x80", 0, 4}, {kCodePageUtf8, "\xF0\x9F\x98", 0, 1},
      {kCodePageUtf8, "\xC0\x80", 0, 1},      // overlong
      {kCodePageUtf8, "\xED\xA0\x80", 0, 1},  // surrogate
      {kCodePageUtf8, "\xF4\x90\x80\x80", 0, 1}, {kCodePageUtf8, "x" + kHyoUtf8, 1, 4},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(platform::NextChar(c.codePage, c.text, c.pos), c.expected) << "case " << i;
  }
}

TEST(Text, CodesetNames) {
  // UTF-8 names match regardless of case and hyphen. Plain ASCII, unsupported sets such as EUC-JP,
  // and an empty name all fall back to UTF-8.
  EXPECT_EQ(platform::CodePageOfCodeset("UTF-8"), kCodePageUtf8);
  EXPECT_EQ(platform::CodePageOfCodeset("utf8"), kCodePageUtf8);
  EXPECT_EQ(platform::CodePageOfCodeset("ANSI_X3.4-1968"), kCodePageUtf8);
  EXPECT_EQ(platform::CodePageOfCodeset("SHIFT_JIS"), kCodePageSjis);
  EXPECT_EQ(platform::CodePageOfCodeset("Windows-31J"), kCodePageSjis);
  EXPECT_EQ(platform::CodePageOfCodeset("EUC-JP"), kCodePageUtf8);
  EXPECT_EQ(platform::CodePageOfCodeset("ISO-8859-1"), kLatin1);
  EXPECT_EQ(platform::CodePageOfCodeset(""), kCodePageUtf8);
}

TEST(Text, CodePageZeroIsTheProcesssOwn) {
  const unsigned own = platform::ProcessCodePage();
  EXPECT_NE(own, 0u);
  EXPECT_EQ(own, platform::ProcessCodePage());
  const std::string text = "C:\\" + kHyoSjis + "\\" + kHyoUtf8 + "/x";
  // Code page 0 must give exactly what an explicit ProcessCodePage gives, on text mixing 932 and
  // UTF-8 bytes.
  EXPECT_EQ(platform::FindLastOf(0, text, "\\/"), platform::FindLastOf(own, text, "\\/"));
  EXPECT_EQ(platform::FindByte(0, text, '\\', 3), platform::FindByte(own, text, '\\', 3));
  EXPECT_EQ(platform::IsLeadByte(0, 0x95), platform::IsLeadByte(own, 0x95));
}

}  // namespace
