// The wildcard matcher of the folder listing against a plain dynamic-programming matcher
// written from its rules: '*' any run, '?' one character, ASCII letters without case,
// everything else exactly, characters stepped by the code page, "*.*" fits every name.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/find.h"
#include "platform/text.h"

namespace {

std::vector<std::string_view> Chars(unsigned codePage, std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t next = platform::NextChar(codePage, s, pos);
    out.push_back(s.substr(pos, next - pos));
    pos = next;
  }
  return out;
}

char Fold(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool Same(std::string_view m, std::string_view n) {
  if (m.size() == 1 && n.size() == 1) return Fold(m[0]) == Fold(n[0]);
  return m == n;
}

bool Reference(unsigned codePage, std::string_view mask, std::string_view name) {
  if (mask == "*.*") return true;
  const auto m = Chars(codePage, mask);
  const auto n = Chars(codePage, name);
  // fits[j]: the mask so far fits the first j characters of the name.
  std::vector<char> fits(n.size() + 1, 0);
  fits[0] = 1;
  for (std::string_view mc : m) {
    std::vector<char> next(n.size() + 1, 0);
    if (mc == "*") {
      char any = 0;
      for (std::size_t j = 0; j <= n.size(); ++j) next[j] = any = char(any | fits[j]);
    } else {
      for (std::size_t j = 1; j <= n.size(); ++j) {
        next[j] = fits[j - 1] && (mc == "?" || Same(mc, n[j - 1]));
      }
    }
    fits.swap(next);
  }
  return fits[n.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned codePage = fuzz::PickCodePage(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t maskLength = data[1] % (rest.size() + 1);
  const std::string_view mask = rest.substr(0, maskLength);
  const std::string_view name = rest.substr(maskLength);

  const bool got = platform::WildcardMatch(mask, name, codePage);
  FUZZ_CHECK(got == Reference(codePage, mask, name),
             std::string(mask) + " | " + std::string(name) + (got ? " (fits)" : " (no fit)"));
  return 0;
}
