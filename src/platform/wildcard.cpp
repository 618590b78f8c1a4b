#include "platform/find.h"
#include "platform/text.h"

namespace platform {

namespace {

// Every code page we know keeps the bytes below 0x80 as characters of their own; only the
// others need the code page's rules. Names are mostly ASCII, so this keeps the common case
// free of calls.
inline std::size_t CharEnd(unsigned codePage, std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return pos + 1;
  return NextChar(codePage, text, pos);
}

inline char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool WildcardMatch(std::string_view mask, std::string_view name, unsigned codePage) {
  if (mask == "*.*") return true;
  if (codePage == 0) codePage = ProcessCodePage();

  std::size_t m = 0, n = 0;
  // Where the last '*' was seen, and the name position it has swallowed up to so far: on a
  // mismatch it takes one more character and the rest of the mask is tried again.
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size()) {
      const char c = mask[m];
      if (c == '*') {
        starMask = ++m;
        starName = n;
        continue;
      }
      const std::size_t nEnd = CharEnd(codePage, name, n);
      if (c == '?') {
        ++m;
        n = nEnd;
        continue;
      }
      const std::size_t mEnd = CharEnd(codePage, mask, m);
      if (mEnd - m == 1 && nEnd - n == 1) {
        if (FoldAscii(c) == FoldAscii(name[n])) {
          m = mEnd;
          n = nEnd;
          continue;
        }
      } else if (mask.substr(m, mEnd - m) == name.substr(n, nEnd - n)) {
        m = mEnd;
        n = nEnd;
        continue;
      }
    }
    if (starMask == std::string_view::npos) return false;
    starName = CharEnd(codePage, name, starName);
    n = starName;
    m = starMask;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace platform
