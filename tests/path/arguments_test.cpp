/*
 * Checks how CPath splits a command line into a path and switch records, and how a record is named
 * and written back. In the table-driven test each case gives the text, path style, expected path,
 * the raw argument text and the expected records; GetArgument(n, true) yields a record's name,
 * GetArgument(n, false) its value, and index -1 with false the whole argument text. The other
 * tests cover constructing with the third flag false, rebuilding the full path with its arguments,
 * SetName and GetText on a lone CArgument, and a line with 2000 switches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path/Path.h"
#include "platform/text.h"

namespace {

using platform::kCodePageSjis;
using platform::kCodePageUtf8;

// One expected record; the checking loop compares only name and value, so switchChar in the table
// is never tested.
struct Record {
  char switchChar;
  std::string name;
  std::string value;
};

struct SplitCase {
  std::string text;
  PathStyle style;
  std::string path;
  std::string args;
  std::vector<Record> records;
};

TEST(PathArguments, SplitsCommandLines) {
  // The trail byte of this pair is a backslash, so the "/d C:\\" case shows that under
  // kCodePageSjis the pair stays whole inside the value instead of being taken as a separator.
  const std::string hyo = "\x95\x5C";  // 表 in code page 932
  const SplitCase cases[] = {
      {"x.exe /a /b value \"x y\" -c",
       PathStyle::Windows,
       "x.exe",
       "/a /b value \"x y\" -c",
       {{'/', "a", ""}, {'/', "b", "value"}, {'/', "", "x y"}, {'-', "c", ""}}},
      {"x.exe -config \"my file.cfg\" -q",
       PathStyle::Windows,
       "x.exe",
       "-config \"my file.cfg\" -q",
       {{'-', "config", "my file.cfg"}, {'-', "q", ""}}},
      // An unterminated quote ends the splitting; the switch before it stays.
      {"x.exe /x \"abc", PathStyle::Windows, "x.exe", "/x \"abc", {{'/', "x", ""}}},
      // Text in front of an opening quote is dropped.
      {"x.exe a\"p q\" d",
       PathStyle::Windows,
       "x.exe",
       "a\"p q\" d",
       {{'/', "", "p q"}, {'/', "", "d"}}},
      {"\"C:\\Program Files\\x.exe\" /a b",
       PathStyle::Windows,
       "C:\\Program Files\\x.exe",
       "/a b",
       {{'/', "a", "b"}}},
      // Spaces in front of the first argument stay in the argument text.
      {"x.exe   /a", PathStyle::Windows, "x.exe", "  /a", {{'/', "a", ""}}},
      {"x.exe \t/a\t\r\n", PathStyle::Windows, "x.exe", "\t/a\t\r\n", {{'/', "a", ""}}},
      {"x.exe", PathStyle::Windows, "x.exe", "", {}},
      {"x.exe ", PathStyle::Windows, "x.exe", "", {}},
      {"x.exe    ", PathStyle::Windows, "x.exe", "   ", {}},
      {"x.exe /a \"\" b", PathStyle::Windows, "x.exe", "/a \"\" b", {{'/', "a", "b"}}},
      {"x.exe v1 v2 /s",
       PathStyle::Windows,
       "x.exe",
       "v1 v2 /s",
       {{'/', "", "v1"}, {'/', "", "v2"}, {'/', "s", ""}}},
      {"x.exe /no-wrap", PathStyle::Windows, "x.exe", "/no-wrap", {{'-', "nowrap", ""}}},
      {"x.exe /d C:\\" + hyo,
       PathStyle::Windows,
       "x.exe",
       "/d C:\\" + hyo,
       {{'/', "d", "C:\\" + hyo}}},
      // A blank inside quotes belongs to the path.
      {"\"C:\\a b\\x.exe\"", PathStyle::Windows, "C:\\a b\\x.exe", "", {}},
      // An unbalanced quote in the path keeps every blank behind it in the path.
      {"\"C:\\a b\\x.exe -q", PathStyle::Windows, "\"C:\\a b\\x.exe -q", "", {}},
      {"/usr/bin/tidy -q \"my file.html\"",
       PathStyle::Posix,
       "/usr/bin/tidy",
       "-q \"my file.html\"",
       {{'-', "q", "my file.html"}}},
  };
  // Every case is built with the arguments flag on and the SJIS code page, whatever its path
  // style.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const SplitCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.text);
    CPath path(c.text.c_str(), false, true, c.style, kCodePageSjis);
    EXPECT_EQ(path.GetFullPath(false, false), c.path);
    EXPECT_EQ(path.GetArgument(-1, false), c.args);
    // ASSERT returns from the whole test, so a wrong count stops the later cases too, before the
    // records are indexed past their end.
    ASSERT_EQ(path.GetArgumentCount(), static_cast<int>(c.records.size()));
    for (std::size_t n = 0; n < c.records.size(); ++n) {
      EXPECT_EQ(path.GetArgument(static_cast<int>(n), true), c.records[n].name) << n;
      EXPECT_EQ(path.GetArgument(static_cast<int>(n), false), c.records[n].value) << n;
    }
    // One past the last record yields empty name and value rather than failing.
    EXPECT_EQ(path.GetArgument(static_cast<int>(c.records.size()), true), "");
    EXPECT_EQ(path.GetArgument(static_cast<int>(c.records.size()), false), "");
  }
}

TEST(PathArguments, WithoutTheArgumentsFlagTheWholeTextIsThePath) {
  // With the arguments flag false, " -q" stays in the file name and no argument text is kept.
  CPath path("C:\\My Site\\a.css -q", false, false, PathStyle::Windows, kCodePageSjis);
  EXPECT_EQ(path.GetFileName(), "a.css -q");
  EXPECT_EQ(path.GetArgumentCount(), 0);
  EXPECT_EQ(path.GetArgument(-1, false), "");
}

TEST(PathArguments, FullPathWithArguments) {
  CPath quoted("\"C:\\Program Files\\x.exe\"  /a b", false, true, PathStyle::Windows,
               kCodePageSjis);
  // Asking for the arguments keeps the quotes and the double blank exactly as written; without
  // them the quotes are stripped.
  EXPECT_EQ(quoted.GetFullPath(true, false), "\"C:\\Program Files\\x.exe\"  /a b");
  EXPECT_EQ(quoted.GetFullPath(false, false), "C:\\Program Files\\x.exe");
  // The source carries its arguments already: they come only once.
  EXPECT_EQ(quoted.GetFullPath(true, true), "\"C:\\Program Files\\x.exe\"  /a b");
  // Once arguments are asked for, the quoted source text comes back even when the first flag is
  // false.
  EXPECT_EQ(quoted.GetFullPath(false, true), "\"C:\\Program Files\\x.exe\"  /a b");

  CPath plain("/bin/x -q", false, true, PathStyle::Posix, kCodePageUtf8);
  EXPECT_EQ(plain.GetFullPath(true, false), "/bin/x -q");
  CPath none("/bin/x", false, true, PathStyle::Posix, kCodePageUtf8);
  EXPECT_EQ(none.GetFullPath(true, false), "/bin/x");
}

TEST(PathArguments, SetNameAndGetText) {
  struct Case {
    std::string text;
    char switchBefore;
    std::string name;
    char switchAfter;
  };
  // Worked cases: "/no-wrap" turns a '/' switch into '-' with name "nowrap", while "/q" turns a
  // '-' switch into '/'; blanks, '-' and '/' never reach the name.
  const Case names[] = {
      {"/no-wrap", '/', "nowrap", '-'}, {"-a/b", '-', "ab", '-'},  {"/q", '-', "q", '/'},
      {"plain", '-', "plain", '-'},     {"- a b", '/', "ab", '-'}, {"", '-', "", '-'},
  };
  for (std::size_t i = 0; i < std::size(names); ++i) {
    CPath::CArgument argument;
    argument.m_chSwitch = names[i].switchBefore;
    argument.SetName(names[i].text);
    EXPECT_EQ(argument.m_strName, names[i].name) << "case " << i;
    EXPECT_EQ(argument.m_chSwitch, names[i].switchAfter) << "case " << i;
  }

  struct TextCase {
    char switchChar;
    std::string name;
    std::string value;
    std::string text;
  };
  // GetText starts with a blank, quotes a value holding a blank, drops the switch when the name is
  // empty, and gives nothing for an empty record.
  const TextCase texts[] = {
      {'-', "config", "my file.cfg", " -config \"my file.cfg\""},
      {'/', "q", "", " /q"},
      {'/', "", "v", " v"},
      {'/', "", "a b", " \"a b\""},
      {'/', "", "", ""},
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    CPath::CArgument argument;
    argument.m_chSwitch = texts[i].switchChar;
    argument.m_strName = texts[i].name;
    argument.m_strValue = texts[i].value;
    EXPECT_EQ(argument.GetText(), texts[i].text) << "case " << i;
    // A copied CArgument must yield the same text as its source.
    CPath::CArgument copy = argument;
    EXPECT_EQ(copy.GetText(), texts[i].text) << "case " << i;
  }
}

TEST(PathArguments, LongArgumentTextsSplitWithoutLimit) {
  // Each of the 2000 switches carries a quoted value with a blank, so both the record count and
  // the text length are far above what a short line needs.
  std::string text = "/bin/x";
  for (int i = 0; i < 2000; ++i)
    text += " -s" + std::to_string(i) + " \"v " + std::to_string(i) + "\"";
  CPath path(text.c_str(), false, true, PathStyle::Posix, kCodePageUtf8);
  ASSERT_EQ(path.GetArgumentCount(), 2000);
  EXPECT_EQ(path.GetArgument(1999, true), "s1999");
  EXPECT_EQ(path.GetArgument(1999, false), "v 1999");
}

}  // namespace
