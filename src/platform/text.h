// Scanning 8-bit text by the characters of a code page, so that the second byte of a
// double-byte character (code page 932 has trail bytes such as 0x5C, the backslash) never
// counts as a mark.
//
// Rules shared by every function here:
// - codePage 0 means the process's own code page (ProcessCodePage()).
// - Code pages 932 (Shift-JIS), 936, 949 and 950 are double-byte: a lead byte and the byte
//   after it are one character. A lead byte at the end of the text, or followed by a zero
//   byte, is a character of its own.
// - 65001 is UTF-8: a well-formed sequence is one character; every byte that does not begin
//   one (a stray continuation byte, a cut sequence) is a character of its own.
// - Every other code page is stepped byte by byte.
// - The text ends at its first zero byte: no search looks behind it.
// - A `from` position must be the start of a character (0, or a position these functions
//   returned, or one stepped to with NextChar). Results are byte positions into `text`,
//   or kNotFound.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr unsigned kCodePageSjis = 932;
inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr std::size_t kNotFound = std::string_view::npos;

// The code page of the process's text, settled on first use. POSIX: the locale's codeset
// (LC_ALL, LC_CTYPE, LANG, as the C library reads them); a C/POSIX (ASCII) locale or a codeset
// not named below counts as UTF-8, the encoding of file names on these systems.
unsigned ProcessCodePage();

// The code page for a POSIX codeset name (as nl_langinfo(CODESET) gives it): Shift-JIS
// names 932, GBK/GB18030 936, Big5 950, CP949/UHC 949, ISO-8859-1 28591, CP1252 1252;
// UTF-8, ASCII and anything else 65001.
unsigned CodePageOfCodeset(std::string_view codeset);

// True when b begins a character of more than one byte.
bool IsLeadByte(unsigned codePage, unsigned char b);

// The position behind the character that begins at pos (at most text.size()).
std::size_t NextChar(unsigned codePage, std::string_view text, std::size_t pos);

// The first character at or behind `from` that is the single byte c. For c == 0: the zero
// byte that ends the text, if one does.
std::size_t FindByte(unsigned codePage, std::string_view text, char c, std::size_t from = 0);

// The first character at or behind `from` that is one of the single bytes in marks.
std::size_t FindFirstOf(unsigned codePage, std::string_view text, std::string_view marks,
                        std::size_t from = 0);

// The last character that is one of the single bytes in marks.
std::size_t FindLastOf(unsigned codePage, std::string_view text, std::string_view marks);

// The first occurrence of needle (exact case) that begins at a character at or behind
// `from`. An empty needle is found at `from` when that lies within the text.
std::size_t FindText(unsigned codePage, std::string_view text, std::string_view needle,
                     std::size_t from = 0);

}  // namespace platform
