#include "platform/text.h"

#include <cctype>
#include <string>

namespace platform {

namespace {

bool IsDoubleByte(unsigned codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

unsigned Resolve(unsigned codePage) {
  return codePage == 0 ? ProcessCodePage() : codePage;
}

// The text up to its first zero byte. A zero byte is never part of a longer character here
// (a lead byte before it stands alone, and it is no UTF-8 continuation byte), so this end is
// always a character boundary.
std::string_view Terminated(std::string_view text) {
  std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

bool InRange(std::string_view text, std::size_t pos, unsigned char lo, unsigned char hi) {
  if (pos >= text.size()) return false;
  unsigned char b = static_cast<unsigned char>(text[pos]);
  return b >= lo && b <= hi;
}

std::size_t Utf8Length(std::string_view text, std::size_t pos) {
  unsigned char b = static_cast<unsigned char>(text[pos]);
  // The second byte's range depends on the first (no overlong forms, no surrogates, nothing
  // above U+10FFFF); later bytes are plain continuation bytes.
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t len = 1;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  }
  if (len == 1) return 1;
  if (!InRange(text, pos + 1, lo, hi)) return 1;
  for (std::size_t i = 2; i < len; ++i) {
    if (!InRange(text, pos + i, 0x80, 0xBF)) return 1;
  }
  return len;
}

std::size_t CharLength(unsigned codePage, std::string_view text, std::size_t pos) {
  if (codePage == kCodePageUtf8) return Utf8Length(text, pos);
  if (IsDoubleByte(codePage) && IsLeadByte(codePage, static_cast<unsigned char>(text[pos])) &&
      pos + 1 < text.size() && text[pos + 1] != '\0') {
    return 2;
  }
  return 1;
}

}  // namespace

unsigned CodePageOfCodeset(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J" ||
      name == "MSKANJI") {
    return kCodePageSjis;
  }
  if (name == "GBK" || name == "CP936" || name == "GB18030") return 936;
  if (name == "BIG5" || name == "BIG5HKSCS" || name == "CP950") return 950;
  if (name == "CP949" || name == "UHC") return 949;
  if (name == "ISO88591" || name == "LATIN1") return 28591;
  if (name == "CP1252" || name == "WINDOWS1252") return 1252;
  // UTF-8 itself, ASCII (the C locale) and the rest. The remaining codesets a Linux locale
  // may name (ISO-8859-x, EUC-x, KOI8-x) never use a byte below 0x80 inside a character, so
  // stepping them as UTF-8 still finds every ASCII mark correctly.
  return kCodePageUtf8;
}

bool IsLeadByte(unsigned codePage, unsigned char b) {
  codePage = Resolve(codePage);
  if (codePage == kCodePageSjis) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  if (IsDoubleByte(codePage)) return b >= 0x81 && b <= 0xFE;
  if (codePage == kCodePageUtf8) return b >= 0xC2 && b <= 0xF4;
  return false;
}

std::size_t NextChar(unsigned codePage, std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  return pos + CharLength(Resolve(codePage), text, pos);
}

std::size_t FindByte(unsigned codePage, std::string_view text, char c, std::size_t from) {
  if (c == '\0') {
    std::size_t zero = text.find('\0', from);
    return zero == std::string_view::npos ? kNotFound : zero;
  }
  return FindFirstOf(codePage, text, std::string_view(&c, 1), from);
}

std::size_t FindFirstOf(unsigned codePage, std::string_view text, std::string_view marks,
                        std::size_t from) {
  codePage = Resolve(codePage);
  text = Terminated(text);
  for (std::size_t pos = from; pos < text.size(); pos += CharLength(codePage, text, pos)) {
    if (marks.find(text[pos]) != std::string_view::npos) return pos;
  }
  return kNotFound;
}

std::size_t FindLastOf(unsigned codePage, std::string_view text, std::string_view marks) {
  codePage = Resolve(codePage);
  text = Terminated(text);
  std::size_t found = kNotFound;
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(codePage, text, pos)) {
    if (marks.find(text[pos]) != std::string_view::npos) found = pos;
  }
  return found;
}

std::size_t FindText(unsigned codePage, std::string_view text, std::string_view needle,
                     std::size_t from) {
  codePage = Resolve(codePage);
  text = Terminated(text);
  if (from > text.size()) return kNotFound;
  if (needle.empty()) return from;
  for (std::size_t pos = from; pos + needle.size() <= text.size();
       pos += CharLength(codePage, text, pos)) {
    if (text.compare(pos, needle.size(), needle) == 0) return pos;
  }
  return kNotFound;
}

}  // namespace platform
