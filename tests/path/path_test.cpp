/*
 * Checks how CPath splits a path text into folder, file name, extension and folder names under the
 * Windows and POSIX styles and a given code page, and how CPath::AddSeparator ends a folder text.
 * Table rows pass through CheckParse, which builds one CPath per row and compares every getter, so
 * each row states the whole expected split of one text. Windows style accepts both slashes, writes
 * its folder with backslashes and keeps a code page 932 trail byte of 0x5C inside its character,
 * while POSIX style splits only at '/'. Null, overlong, unbalanced and malformed texts must give
 * empty parts rather than cut ones.
 */
#include "path/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

using platform::kCodePageSjis;
using platform::kCodePageUtf8;

// One expected split: folder keeps its drive and trailing separator, extension keeps its dot, and
// folders lists the names between separators in order, never the drive.
struct ParseCase {
  std::string text;
  bool isFolder;
  std::string folder;
  std::string fileName;
  std::string extension;
  bool relative;
  std::vector<std::string> folders;
};

// Checks every row under one style and code page. GetPath and the first GetFullPath form must
// equal folder plus file name, while GetFullPath with its second argument true must return the
// text exactly as passed, quotes included.
void CheckParse(const ParseCase* cases, std::size_t count, PathStyle style, unsigned codePage) {
  for (std::size_t i = 0; i < count; ++i) {
    const ParseCase& c = cases[i];
    CPath path(c.text.c_str(), c.isFolder, false, style, codePage);
    // Adds the row's index and input text to every failure reported below.
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.text);
    EXPECT_EQ(path.GetFolder(), c.folder);
    EXPECT_EQ(path.GetFileName(), c.fileName);
    EXPECT_EQ(path.GetExtension(), c.extension);
    EXPECT_EQ(std::string(path.GetPath()), c.folder + c.fileName);
    EXPECT_EQ(path.GetFullPath(false, false), c.folder + c.fileName);
    EXPECT_EQ(path.GetFullPath(false, true), c.text);
    EXPECT_EQ(path.IsRelative(), c.relative);
    // ASSERT returns from CheckParse on a count mismatch, skipping the later rows as well, so the
    // loop below never reads past the expected list.
    ASSERT_EQ(path.GetFolderCount(), static_cast<int>(c.folders.size()));
    for (std::size_t n = 0; n < c.folders.size(); ++n) {
      EXPECT_EQ(path.GetFolderName(static_cast<int>(n)), c.folders[n]) << "folder " << n;
    }
    // An index equal to the folder count is one past the last name and must give an empty string.
    EXPECT_EQ(path.GetFolderName(static_cast<int>(c.folders.size())), "");
  }
}

TEST(PathWindowsStyle, SplitsPaths) {
  // Rows using hyo pass only if the splitter never takes the character's second byte on its own as
  // a separator.
  const std::string hyo = "\x95\x5C";  // 表: its trail byte is a backslash
  // 253 and 254 sit on either side of the 255-byte folder limit: a backslash, 253 letters and a
  // backslash make 255 bytes, while 254 letters make 256 and that row gives no parts at all.
  const std::string a253(253, 'a');
  const std::string a254(254, 'a');
  // Limits shown by the rows: the folder part after the drive, the file name without extension and
  // the extension each hold at most 255 bytes, and the whole text 259. For example, "C:\\" plus
  // 150 letters, a backslash and 105 letters is 3 + 150 + 1 + 105 = 259 bytes and splits; 106
  // letters make 260 and give empty parts. "x." plus 254 'e' splits because its extension with the
  // dot is 255 bytes.
  const ParseCase cases[] = {
      {"C:\\web\\sub\\index.html",
       false,
       "C:\\web\\sub\\",
       "index.html",
       ".html",
       false,
       {"web", "sub"}},
      {"C:/web/sub/index.html",
       false,
       "C:\\web\\sub\\",
       "index.html",
       ".html",
       false,
       {"web", "sub"}},
      {"C:/web\\sub/index.html",
       false,
       "C:\\web\\sub\\",
       "index.html",
       ".html",
       false,
       {"web", "sub"}},
      {"\"C:\\My Site\\a.css\"", false, "C:\\My Site\\", "a.css", ".css", false, {"My Site"}},
      {"", false, "", "", "", false, {}},
      {"C:\\web\\sub", false, "C:\\web\\", "sub", "", false, {"web"}},
      {"C:\\web\\sub\\", false, "C:\\web\\sub\\", "", "", false, {"web", "sub"}},
      {"index.html", false, "", "index.html", ".html", false, {}},
      {"sub\\index.html", false, "sub\\", "index.html", ".html", true, {"sub"}},
      {"C:index.html", false, "C:", "index.html", ".html", false, {}},
      {"C:sub\\index.html", false, "C:sub\\", "index.html", ".html", true, {"sub"}},
      {"C:", false, "C:", "", "", false, {}},
      {"archive.tar.gz", false, "", "archive.tar.gz", ".gz", false, {}},
      {"C:\\web.d\\readme", false, "C:\\web.d\\", "readme", "", false, {"web.d"}},
      {"C:\\web\\.htaccess", false, "C:\\web\\", "", "", false, {"web"}},
      {"C:\\web\\a.", false, "C:\\web\\", "a", "", false, {"web"}},
      {"\\\\server\\share\\dir\\a.html",
       false,
       "\\\\server\\share\\dir\\",
       "a.html",
       ".html",
       false,
       {"server", "share", "dir"}},
      // A single backslash opens the root, not a network path.
      {"\\web\\sub\\a.html", false, "\\web\\sub\\", "a.html", ".html", false, {"web", "sub"}},
      {"C:\\a\\\\b\\x.html", false, "C:\\a\\\\b\\", "x.html", ".html", false, {"a", "", "b"}},
      {"C:\\" + hyo + "\\a.html", false, "C:\\" + hyo + "\\", "a.html", ".html", false, {hyo}},
      {"C:\\web\\" + hyo, false, "C:\\web\\", hyo, "", false, {"web"}},
      {"C:\\" + hyo + ".d\\" + hyo + ".html",
       false,
       "C:\\" + hyo + ".d\\",
       hyo + ".html",
       ".html",
       false,
       {hyo + ".d"}},
      // Folder form.
      {"C:\\web\\sub", true, "C:\\web\\sub\\", "", "", false, {"web", "sub"}},
      {"C:\\web\\sub\\", true, "C:\\web\\sub\\", "", "", false, {"web", "sub"}},
      {"C:/web/sub", true, "C:\\web\\sub\\", "", "", false, {"web", "sub"}},
      {"sub", true, "sub\\", "", "", false, {"sub"}},
      {"a\\sub", true, "a\\sub\\", "", "", true, {"a", "sub"}},
      {"C:\\web\\site.old", true, "C:\\web\\site.old\\", "", "", false, {"web", "site.old"}},
      {"C:\\web\\.svn", true, "C:\\web\\.svn\\", "", "", false, {"web", ".svn"}},
      {"C:\\" + hyo, true, "C:\\" + hyo + "\\", "", "", false, {hyo}},
      // The 255-byte parts and the 259-byte text.
      {"C:\\" + a253 + "\\x", false, "C:\\" + a253 + "\\", "x", "", false, {a253}},
      {"C:\\" + a254 + "\\x", false, "", "", "", false, {}},
      {"C:\\" + std::string(255, 't'), false, "C:\\", std::string(255, 't'), "", false, {}},
      {"C:\\" + std::string(256, 't'), false, "", "", "", false, {}},
      {"C:x." + std::string(255, 'e'), false, "", "", "", false, {}},
      {"C:x." + std::string(254, 'e'),
       false,
       "C:",
       "x." + std::string(254, 'e'),
       "." + std::string(254, 'e'),
       false,
       {}},
      {"C:\\" + std::string(150, 'a') + "\\" + std::string(105, 'b'),
       false,
       "C:\\" + std::string(150, 'a') + "\\",
       std::string(105, 'b'),
       "",
       false,
       {std::string(150, 'a')}},
      {"C:\\" + std::string(150, 'a') + "\\" + std::string(106, 'b'), false, "", "", "", false, {}},
  };
  // Relative is expected only where the text itself holds a folder part that starts without a
  // separator: "sub" taken as a folder gains "sub\\" yet stays not relative. A name that starts
  // with a dot yields neither file name nor extension, and the trailing dot of "a." is dropped.
  CheckParse(cases, std::size(cases), PathStyle::Windows, kCodePageSjis);
}

TEST(PathWindowsStyle, FolderNameMinusOneIsTheFolderPartWithoutTheDrive) {
  CPath path("C:/web/sub/index.html", false, false, PathStyle::Windows, kCodePageSjis);
  // Index -1 and every lower index give the whole folder part after the drive, separators
  // included; indexes from the folder count upward give an empty name.
  EXPECT_EQ(path.GetFolderName(-1), "\\web\\sub\\");
  EXPECT_EQ(path.GetFolderName(-5), "\\web\\sub\\");
  EXPECT_EQ(path.GetFolderName(2), "");
  EXPECT_EQ(path.GetFolderName(1000), "");
  EXPECT_EQ(path.GetFolderName(1), "sub");
}

TEST(PathPosixStyle, SplitsPaths) {
  // None of these bytes is '/', so POSIX style keeps the character whole without any help from the
  // code page.
  const std::string hyo = "\xE8\xA1\xA8";  // 表 in UTF-8
  // 1 + 4088 + 1 = 4090 bytes; adding "a.htm" makes 4095, the longest path the rows accept, while
  // "a.html" makes 4096 and gives empty parts.
  const std::string longDir = "/" + std::string(4088, 'd') + "/";
  // Under POSIX style "C:" is an ordinary folder name, so "C:/web/x.html" counts as relative. The
  // extension is taken after the last dot of the name even past a backslash, as "a.b\\c" gives
  // ".b\\c". The whole name, extension included, holds 255 bytes, so "x." plus 255 'e' fails.
  const ParseCase cases[] = {
      {"/web/sub/index.html", false, "/web/sub/", "index.html", ".html", false, {"web", "sub"}},
      // A backslash is an ordinary character; there is no drive.
      {"web\\sub\\index.html", false, "", "web\\sub\\index.html", ".html", false, {}},
      {"/web\\x/a.b\\c", false, "/web\\x/", "a.b\\c", ".b\\c", false, {"web\\x"}},
      {"C:/web/x.html", false, "C:/web/", "x.html", ".html", true, {"C:", "web"}},
      {"C:index.html", false, "", "C:index.html", ".html", false, {}},
      {"\"/My Site/a.css\"", false, "/My Site/", "a.css", ".css", false, {"My Site"}},
      {"", false, "", "", "", false, {}},
      {"/", false, "/", "", "", false, {}},
      {"/web/sub", false, "/web/", "sub", "", false, {"web"}},
      {"/web/sub/", false, "/web/sub/", "", "", false, {"web", "sub"}},
      {"index.html", false, "", "index.html", ".html", false, {}},
      {"sub/index.html", false, "sub/", "index.html", ".html", true, {"sub"}},
      {"archive.tar.gz", false, "", "archive.tar.gz", ".gz", false, {}},
      {"/web.d/readme", false, "/web.d/", "readme", "", false, {"web.d"}},
      {"/web/.htaccess", false, "/web/", "", "", false, {"web"}},
      {"/a//b/x.html", false, "/a//b/", "x.html", ".html", false, {"a", "", "b"}},
      {"/" + hyo + "/a.html", false, "/" + hyo + "/", "a.html", ".html", false, {hyo}},
      // Folder form.
      {"/web/sub", true, "/web/sub/", "", "", false, {"web", "sub"}},
      {"/web/sub/", true, "/web/sub/", "", "", false, {"web", "sub"}},
      {"sub", true, "sub/", "", "", false, {"sub"}},
      {"a/sub", true, "a/sub/", "", "", true, {"a", "sub"}},
      {"/web/site.old", true, "/web/site.old/", "", "", false, {"web", "site.old"}},
      // A name holds 255 bytes; a folder part may be longer, up to the 4095-byte path.
      {"/" + std::string(255, 'n'), false, "/", std::string(255, 'n'), "", false, {}},
      {"/" + std::string(256, 'n'), false, "", "", "", false, {}},
      {"/x." + std::string(255, 'e'), false, "", "", "", false, {}},
      {longDir + "a.htm", false, longDir, "a.htm", ".htm", false, {std::string(4088, 'd')}},
      {longDir + "a.html", false, "", "", "", false, {}},
  };
  CheckParse(cases, std::size(cases), PathStyle::Posix, kCodePageUtf8);
}

TEST(PathPosixStyle, CodePage932TrailBytesAreOrdinaryBytes) {
  // POSIX style splits only at '/', so 0x5C after 0x95 stays in the name under code page 932 too.
  CPath path("/\x95\x5C/\x95\x5C.html", false, false, PathStyle::Posix, kCodePageSjis);
  EXPECT_EQ(path.GetFolder(), "/\x95\x5C/");
  EXPECT_EQ(path.GetFileName(), "\x95\x5C.html");
  EXPECT_EQ(path.GetFolderName(0), "\x95\x5C");
}

TEST(Path, AddSeparator) {
  struct Case {
    const char* path;
    bool forwardSlash;
    PathStyle style;
    unsigned codePage;
    std::string expected;
  };
  // Windows style appends a separator only when the text does not already end in one, and it
  // counts '/' as one. It appends '/' instead of a backslash when forwardSlash is true. Under code
  // page 932 the 0x5C after 0x95 belongs to its character, so a backslash is still added; under
  // 28591 the same byte ends the text as a separator. POSIX style appends '/' whatever the flag is
  // and treats a final backslash as a plain byte. Empty and null texts give an empty result.
  const Case cases[] = {
      {"C:\\web", false, PathStyle::Windows, kCodePageSjis, "C:\\web\\"},
      {"C:\\web\\", false, PathStyle::Windows, kCodePageSjis, "C:\\web\\"},
      {"C:\\web/", false, PathStyle::Windows, kCodePageSjis, "C:\\web/"},
      {"", false, PathStyle::Windows, kCodePageSjis, ""},
      {nullptr, false, PathStyle::Windows, kCodePageSjis, ""},
      {"C:\\\x95\x5C", false, PathStyle::Windows, kCodePageSjis, "C:\\\x95\x5C\\"},
      {"C:\\\x95\x5C", false, PathStyle::Windows, 28591, "C:\\\x95\x5C"},
      {"web", true, PathStyle::Windows, kCodePageSjis, "web/"},
      {"web\\", true, PathStyle::Windows, kCodePageSjis, "web\\"},
      {"/web", false, PathStyle::Posix, kCodePageUtf8, "/web/"},
      {"/web", true, PathStyle::Posix, kCodePageUtf8, "/web/"},
      {"/web/", false, PathStyle::Posix, kCodePageUtf8, "/web/"},
      {"web\\", false, PathStyle::Posix, kCodePageUtf8, "web\\/"},
      {"/", false, PathStyle::Posix, kCodePageUtf8, "/"},
      {"", false, PathStyle::Posix, kCodePageUtf8, ""},
      {nullptr, true, PathStyle::Posix, kCodePageUtf8, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(CPath::AddSeparator(c.path, c.forwardSlash, c.style, c.codePage), c.expected)
        << "case " << i;
  }
}

#ifdef _WIN32
TEST(Path, NativeStyleIsWindowsHere) {
  // Without a style or code page the constructor takes the build's native style; here '/' splits
  // and the folder is rewritten with a backslash.
  CPath path("web/a.html", false, false);
  EXPECT_EQ(path.GetFileName(), "a.html");
  EXPECT_EQ(path.GetFolder(), "web\\");
  EXPECT_EQ(CPath::AddSeparator("C:\\web", false), "C:\\web\\");
}
#else
TEST(Path, NativeStyleIsPosixHere) {
  // Here the native style is POSIX, so the backslash stays inside the file name.
  CPath path("web\\a.html", false, false);
  EXPECT_EQ(path.GetFileName(), "web\\a.html");
  EXPECT_EQ(CPath::AddSeparator("/web", false), "/web/");
}
#endif

// Bad input: no crash, and the documented result.
TEST(Path, NullTextIsTheEmptyText) {
  // Every combination of style, folder form and argument parsing must treat a null text like an
  // empty one.
  for (PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
    for (bool isFolder : {false, true}) {
      for (bool withArguments : {false, true}) {
        CPath path(nullptr, isFolder, withArguments, style, kCodePageSjis);
        EXPECT_EQ(path.GetFileName(), "");
        EXPECT_EQ(path.GetFolder(), "");
        EXPECT_EQ(std::string(path.GetPath()), "");
        EXPECT_EQ(path.GetFullPath(true, true), "");
        EXPECT_EQ(path.GetFolderCount(), 0);
        EXPECT_FALSE(path.IsRelative());
        EXPECT_EQ(path.GetArgumentCount(), 0);
        EXPECT_EQ(path.GetArgument(-1, false), "");
        // Both outputs start at 1, so the checks show that a failing GetSize or GetTime still
        // resets its output to 0.
        int64_t size = 1, time = 1;
        EXPECT_FALSE(path.GetSize(size));
        EXPECT_EQ(size, 0);
        EXPECT_FALSE(path.GetTime(time, 2));
        EXPECT_EQ(time, 0);
      }
    }
  }
}

TEST(Path, OverlongTextsGiveNoParts) {
  // Windows style refuses a text beyond 259 bytes rather than naming a cut path.
  const std::string fits = "C:\\" + std::string(150, 'a') + "\\" + std::string(103, 'b') + ".x";
  // 3 + 150 + 1 + 103 + 2 = 259 bytes, the longest Windows text that still splits.
  ASSERT_EQ(fits.size(), 259u);
  CPath atLimit(fits.c_str(), false, false, PathStyle::Windows, kCodePageSjis);
  EXPECT_EQ(atLimit.GetFullPath(false, false), fits);
  const std::string over = fits + "y";
  // Argument parsing is on, yet the overlong text yields no arguments either; only the second
  // GetFullPath form still returns it.
  CPath beyond(over.c_str(), false, true, PathStyle::Windows, kCodePageSjis);
  EXPECT_EQ(beyond.GetFullPath(false, false), "");
  EXPECT_EQ(beyond.GetFullPath(false, true), over);
  EXPECT_EQ(beyond.GetArgumentCount(), 0);

  // 100001 bytes, far past the 4095-byte POSIX limit.
  const std::string huge = "/" + std::string(100000, 'x');
  CPath posix(huge.c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
  EXPECT_EQ(posix.GetFullPath(false, false), "");
  EXPECT_EQ(posix.GetFullPath(false, true), huge);
}

TEST(Path, UnbalancedQuotesAndInvalidBytes) {
  struct Case {
    std::string text;
    PathStyle style;
    unsigned codePage;
    std::string folder;
    std::string fileName;
  };
  // Under code page 932 a backslash right after a lead byte is taken into that character, so no
  // split happens there. In the two UTF-8 rows a broken sequence does not hide the '/' that
  // follows it. A closed pair of quotes around nothing gives empty parts.
  const Case cases[] = {
      // A quote that is not closed stays part of the path.
      {"\"C:\\a b\\x.html", PathStyle::Windows, kCodePageSjis, "\"C:\\a b\\", "x.html"},
      {"C:\\a b\\x.html\"", PathStyle::Windows, kCodePageSjis, "C:\\a b\\", "x.html\""},
      {"\"", PathStyle::Windows, kCodePageSjis, "", "\""},
      {"\"\"", PathStyle::Windows, kCodePageSjis, "", ""},
      // A lead byte takes the byte after it, whatever that is; alone at the end it stays.
      {"C:\\\x81\\x.html", PathStyle::Windows, kCodePageSjis, "C:\\", "\x81\\x.html"},
      {"C:\\a\\\x95", PathStyle::Windows, kCodePageSjis, "C:\\a\\", "\x95"},
      {"\x95:\\a", PathStyle::Windows, kCodePageSjis, "\x95:\\", "a"},
      {"\xFF\xFE/\xC3/a.html", PathStyle::Posix, kCodePageUtf8, "\xFF\xFE/\xC3/", "a.html"},
      {"/\xE8\xA1/\xA8.html", PathStyle::Posix, kCodePageUtf8, "/\xE8\xA1/", "\xA8.html"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    CPath path(c.text.c_str(), false, false, c.style, c.codePage);
    EXPECT_EQ(path.GetFolder(), c.folder) << "case " << i;
    EXPECT_EQ(path.GetFileName(), c.fileName) << "case " << i;
  }
}

}  // namespace
