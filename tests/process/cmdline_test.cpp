/*
 * Tests the Windows command-line helpers. SplitCommandLine applies backslash-and-quote rules to
 * arguments, but treats the program name as plain text where only quotes group. It skips over
 * double-byte characters of the given code page. QuoteArgument must produce text that
 * SplitCommandLine returns unchanged, and QuoteProgram adds quotes only when the path holds a
 * blank.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

using platform::QuoteArgument;
using platform::QuoteProgram;
using platform::SplitCommandLine;
using Args = std::vector<std::string>;

// Backslashes are literal unless they come before a quote. Then each pair gives one backslash, and
// an odd one left over makes the quote literal: "a\\\\\\\"b" gives a\\"b.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"p \"a b c\" d e", {"p", "a b c", "d", "e"}},
      {"p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
      {"p a\\\\\\b d\"e f\"g h", {"p", "a\\\\\\b", "de fg", "h"}},
      {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
      {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
      {"p a\"b\"\" c d", {"p", "ab\" c d"}},
      {"p \"\" x", {"p", "", "x"}},
      {"p\ta\t\tb", {"p", "a", "b"}},
      {"  p  a  ", {"p", "a"}},
      // The program knows no escapes: quotes group, backslashes are plain.
      {"\"C:\\Program Files\\tidy.exe\" -q", {"C:\\Program Files\\tidy.exe", "-q"}},
      {"C:\\web\\tidy.exe\\ -q", {"C:\\web\\tidy.exe\\", "-q"}},
      {"\"/opt/my \"apps/tidy x", {"/opt/my apps/tidy", "x"}},
      {"/usr/bin/tidy", {"/usr/bin/tidy"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].line);
    EXPECT_EQ(SplitCommandLine(cases[i].line, 65001), cases[i].args);
  }
}

// Under code page 932 the 0x5C is a trail byte, so the quote closes the group. Under 65001 it acts
// as a backslash that makes the quote literal, so the group runs to the end of the line.
TEST(SplitCommandLine, StepsOverDoubleByteCharacters) {
  // 表 is 0x95 0x5C in code page 932: its trail byte is no backslash before the quote.
  const std::string line = "p \"C:\\\x95\x5C\" x";
  EXPECT_EQ(SplitCommandLine(line, 932), (Args{"p", "C:\\\x95\x5C", "x"}));
  EXPECT_EQ(SplitCommandLine(line, 65001), (Args{"p", "C:\\\x95\" x"}));
}

TEST(QuoteArgument, OrdinaryPathsAreJustQuoted) {
  EXPECT_EQ(QuoteArgument("/home/u/web/index.html"), "\"/home/u/web/index.html\"");
  EXPECT_EQ(QuoteArgument("C:\\web\\a b.html"), "\"C:\\web\\a b.html\"");
  EXPECT_EQ(QuoteArgument("/web/日本語.html"), "\"/web/日本語.html\"");
  EXPECT_EQ(QuoteArgument(""), "\"\"");
}

TEST(QuoteArgument, EveryArgumentSurvivesTheRoundTrip) {
  const std::vector<std::pair<std::string, unsigned>> args = {
      {"/web/a b.html", 65001},
      {"/web/say \"hi\".html", 65001},
      {"\"", 65001},
      {"\\\"", 65001},
      {"C:\\web\\", 65001},
      {"C:\\web\\\\", 65001},
      {"a\\\\\"b", 65001},
      {"-o", 65001},
      {"--template=x.tpl", 65001},
      {"", 65001},
      {"tab\there", 65001},
      {"/web/日本語 ページ.html", 65001},
      {"C:\\\x95\x5C", 932},     // ends with the trail byte 0x5C of 表
      {"C:\\\x95\x5C\"q", 932},  // ... followed by a quote
      {"\\\\server\\share\\", 65001},
  };
  for (const auto& [arg, codePage] : args) {
    SCOPED_TRACE(arg);
    // Quoting the argument twice on one line shows that the first copy ends cleanly. Even a
    // trailing backslash or trail byte must not swallow the closing quote or the blank after it.
    const std::string line =
        "p " + QuoteArgument(arg, codePage) + " " + QuoteArgument(arg, codePage);
    EXPECT_EQ(SplitCommandLine(line, codePage), (Args{"p", arg, arg}));
  }
}

TEST(QuoteProgram, QuotesOnlyAProgramWithBlanks) {
  EXPECT_EQ(QuoteProgram("/usr/bin/tidy"), "/usr/bin/tidy");
  EXPECT_EQ(QuoteProgram("/opt/my apps/tidy"), "\"/opt/my apps/tidy\"");
  // Called without a code page, so the default page applies to a plain ASCII path.
  EXPECT_EQ(SplitCommandLine(QuoteProgram("/opt/my apps/tidy") + " -q"),
            (Args{"/opt/my apps/tidy", "-q"}));
}
