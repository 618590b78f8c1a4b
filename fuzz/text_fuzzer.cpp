// The code-page scanning that the output reader cuts lines with (and that every path scan
// relies on), against character boundaries worked out here from the encodings' own rules.
// The reader's cutting itself is not a function of its own yet; these are its parts.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/text.h"

namespace {

using platform::kNotFound;

bool InRange(std::string_view s, std::size_t pos, unsigned lo, unsigned hi) {
  if (pos >= s.size()) return false;
  const unsigned b = static_cast<unsigned char>(s[pos]);
  return b >= lo && b <= hi;
}

// The length of the character at pos: Shift-JIS lead bytes take the next byte unless it is
// the end or a zero byte; UTF-8 takes a well-formed sequence (no overlong form, surrogate
// or value above U+10FFFF); anything else is one byte.
std::size_t RefLength(unsigned codePage, std::string_view s, std::size_t pos) {
  const unsigned b = static_cast<unsigned char>(s[pos]);
  if (codePage == 932) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return lead && pos + 1 < s.size() && s[pos + 1] != '\0' ? 2 : 1;
  }
  if (codePage != 65001) return 1;
  struct Form {
    unsigned first, last, lo, hi;
    std::size_t length;
  } const forms[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (const Form& f : forms) {
    if (b < f.first || b > f.last) continue;
    if (!InRange(s, pos + 1, f.lo, f.hi)) return 1;
    for (std::size_t i = 2; i < f.length; ++i) {
      if (!InRange(s, pos + i, 0x80, 0xBF)) return 1;
    }
    return f.length;
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned codePage = fuzz::PickCodePage(data[0]);
  // A mark the scans look for: the line end, the separators, a quote, a dot.
  static constexpr char kMarks[] = {'\n', '\r', '\\', '/', '"', '.', ' '};
  const char mark = kMarks[data[1] % sizeof kMarks];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string_view terminated = text.substr(0, std::min(text.find('\0'), text.size()));

  // Character starts, stepped by NextChar, must be the reference's.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t next = platform::NextChar(codePage, text, pos);
    FUZZ_CHECK(next == pos + RefLength(codePage, text, pos), text);
    starts.push_back(pos);
    pos = next;
  }

  // From every start within the text: the next mark and the last one as the reference sees
  // them, which ignores bytes inside characters and everything behind a zero byte. (A lead
  // byte is never ASCII, so a start that holds the mark is a character of one byte.)
  std::size_t count = 0;
  while (count < starts.size() && starts[count] < terminated.size()) ++count;
  std::vector<std::size_t> nextMark(count + 1, kNotFound);
  for (std::size_t i = count; i-- > 0;) {
    nextMark[i] = text[starts[i]] == mark ? starts[i] : nextMark[i + 1];
  }
  const std::string_view needle(&mark, 1);
  std::size_t last = kNotFound;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t from = starts[i];
    if (text[from] == mark) last = from;
    FUZZ_CHECK(platform::FindByte(codePage, text, mark, from) == nextMark[i], text);
    FUZZ_CHECK(platform::FindFirstOf(codePage, text, needle, from) == nextMark[i], text);
    FUZZ_CHECK(platform::FindText(codePage, text, needle, from) == nextMark[i], text);
  }
  FUZZ_CHECK(platform::FindLastOf(codePage, text, needle) == last, text);
  if (codePage == 65001 || codePage == 1252) {
    // No character of these pages hides an ASCII byte: the line end is where memchr finds it.
    FUZZ_CHECK(platform::FindByte(codePage, text, '\n') == terminated.find('\n'), text);
  }
  return 0;
}
