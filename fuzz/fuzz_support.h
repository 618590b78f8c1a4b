// What the fuzzers share: the code pages they try, a check that fails loudly, and the first
// input byte read as a set of switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace fuzz {

// A double-byte page, UTF-8, and a single-byte page.
inline constexpr unsigned kCodePages[] = {932, 65001, 1252};

inline unsigned PickCodePage(uint8_t bits) {
  return kCodePages[bits % (sizeof kCodePages / sizeof kCodePages[0])];
}

// A double-byte page cannot write a text that ends in a lone lead byte: a quote, blank or
// separator put behind it becomes its second byte. Such a text is no character string of
// the page (nor a name a file system of that page can hold), so round trips skip it.
inline bool EndsInLoneLeadByte(unsigned codePage, std::string_view s) {
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = 0; pos < s.size(); pos = platform::NextChar(codePage, s, pos)) last = pos;
  return last != std::string_view::npos && last + 1 == s.size() &&
         platform::IsLeadByte(codePage, static_cast<unsigned char>(s[last]));
}

// A failed check is a finding: libFuzzer saves the input that caused the abort.
[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n  [%zu bytes] ", what, detail.size());
  for (unsigned char c : detail) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                \
  do {                                          \
    if (!(cond)) ::fuzz::Fail(#cond, (detail)); \
  } while (0)

}  // namespace fuzz
