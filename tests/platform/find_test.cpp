/*
 * Tests platform::WildcardMatch and CFileFind. WildcardMatch is checked alone against masks in
 * several code pages. The CFileFind tests build a temporary tree and compare what FindFile and
 * FindNextFile report with readdir, stat and the entries the test made. FindFile(folder, mask)
 * opens a listing, each FindNextFile then moves to the next entry that fits the mask, and the
 * getters describe that entry until the next call. The fixture gives back any rights a test
 * removed before deleting the tree.
 */
#include "platform/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct WildcardCase {
  const char* mask;
  const char* name;
  unsigned codePage;
  bool fits;
};

TEST(WildcardMatch, FitsNamesAsTheWindowsSearchDoes) {
  // The whole name must be used up, so "*.css" rejects "style.css.bak" and "*a" rejects "ab"; an
  // empty mask fits no name. In code page 1252 every byte is its own character, so byte pairs that
  // fail in 932 fit there.
  const WildcardCase cases[] = {
      {"*.*", "README", 65001, true},  // no dot needed
      {"*.*", ".", 65001, true},
      {"*", "", 65001, true},
      {"**", "anything.html", 65001, true},
      {"*html*", "index.html", 65001, true},
      {"*html*", "INDEX.HTML", 65001, true},  // letters without case
      {"*HTML*", "index.html", 65001, true},
      {"*html*", "index.htm", 65001, false},
      {"*.htm", "a.html", 65001, false},
      {"a?c", "abc", 65001, true},
      {"a?c", "ac", 65001, false},
      {"a?c", "abbc", 65001, false},
      {"?", "", 65001, false},
      {"*a", "ab", 65001, false},
      {"*ab*c", "aabxabyc", 65001, true},  // the star has to give back what it took
      {"a*b*c", "abbbcbc", 65001, true},
      {"a*b*c", "abbbcb", 65001, false},
      {"*.css", "style.css.bak", 65001, false},
      {"", "a", 65001, false},
      {"*/*", "a", 65001, false},
      // A '?' takes one whole character, whatever its bytes.
      {"?.txt", "\xE6\x97\xA5.txt", 65001, true},
      {"??.txt", "\xE6\x97\xA5.txt", 65001, false},
      {"*\xE6\x97\xA5*", "\xE4\xBB\x8A\xE6\x97\xA5.html", 65001, true},
      // Only ASCII letters fold: e-acute does not fit E-acute.
      {"\xC3\xA9", "\xC3\x89", 65001, false},
      // Code page 932: 0x95 0x5C is one character whose second byte is a backslash, and
      // 0x83 0x61 one whose second byte is 'a'. Neither second byte fits a mask letter.
      {"*\\*", "\x95\x5C.txt", 932, false},
      {"*\\*", "\x95\x5C.txt", 1252, true},
      {"*a*", "\x83\x61.html", 932, false},
      {"*A*", "\x83\x61.html", 1252, true},
      {"?.html", "\x83\x61.html", 932, true},
      {"*\x83\x61*", "x\x83\x61.html", 932, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(WildcardMatch(c.mask, c.name, c.codePage), c.fits)
        << "case " << i << ": mask \"" << c.mask << "\" name \"" << c.name << "\"";
  }
}

#ifndef _WIN32  // permissions, symbolic links, fork, POSIX paths
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "find-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Must run before remove_all, which cannot delete entries inside a folder left at mode 0555 or
    // 0.
    Unlock(dir_);
    std::filesystem::remove_all(dir_);
  }
  // Gives back the rights a test took away, so that the tree can be removed.
  static void Unlock(const std::filesystem::path& folder) {
    std::error_code ec;
    // Adds owner rights without touching other bits; errors go into ec instead of throwing, and
    // links to folders are not followed, so the walk stays inside the tree.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      if (e.is_directory(ec) && !e.is_symlink(ec)) Unlock(e.path());
    }
  }

  std::string Write(const std::string& name, const std::string& contents) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::string MakeFolder(const std::string& name) {
    std::string path = dir_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    return path;
  }

  // Every entry of the listing with its attribute bits.
  std::map<std::string, uint32_t> List(const std::string& folder, const std::string& mask) {
    std::map<std::string, uint32_t> found;
    CFileFind find;
    // An empty map means FindFile failed or nothing fit. Each entry is read only after
    // FindNextFile has moved to it.
    if (find.FindFile(folder, mask)) {
      while (find.FindNextFile()) found[find.GetFileName()] = find.GetAttributes();
    }
    return found;
  }

  std::string dir_;
};

TEST_F(FindTest, ListsInTheFileSystemsOrderWithFullPathsAndDots) {
  // i * 7919 mod 100 equals i * 19 mod 100, and 19 shares no factor with 100, so the 40 names are
  // distinct and are created out of order: i = 1, 2 and 6 give f19, f38 and f14.
  for (int i = 0; i < 40; ++i) Write("f" + std::to_string(i * 7919 % 100), "x");
  std::vector<std::string> fsOrder;
  // readdir gives the expected order, "." and ".." included, since CFileFind must report entries
  // unsorted, as the file system returns them.
  DIR* d = opendir(dir_.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) fsOrder.push_back(e->d_name);
  closedir(d);

  std::vector<std::string> names;
  CFileFind find;
  ASSERT_TRUE(find.FindFile(dir_, "*.*"));
  while (find.FindNextFile()) {
    names.push_back(find.GetFileName());
    EXPECT_EQ(find.GetFilePath(), dir_ + "/" + find.GetFileName());
    EXPECT_EQ(find.IsDots(), names.back() == "." || names.back() == "..");
  }
  EXPECT_EQ(names, fsOrder);
  // Once the listing is used up, a further call still returns false.
  EXPECT_FALSE(find.FindNextFile());
}

TEST_F(FindTest, MaskChoosesEntriesWithoutRegardToCase) {
  Write("a.css", "");
  Write("B.CSS", "");
  Write("c.css.orig", "");
  Write("d.html", "");
  MakeFolder("e.css");
  std::map<std::string, uint32_t> found = List(dir_, "*.css");
  std::vector<std::string> names;
  for (auto& [name, attributes] : found) names.push_back(name);
  // std::map orders names bytewise, so "B.CSS" comes before "a.css". The folder e.css fits too,
  // while c.css.orig does not, because the mask must reach the end of the name.
  EXPECT_EQ(names, (std::vector<std::string>{"B.CSS", "a.css", "e.css"}));
}

TEST_F(FindTest, RelativeFoldersAreMadeAbsolute) {
  MakeFolder("sub");
  Write("sub/page.html", "");
  const std::string cwd = std::filesystem::current_path().string();
  // Relative folder names now resolve inside dir_; the old working folder is set back at the end
  // so that later tests are unaffected.
  std::filesystem::current_path(dir_);
  struct Case {
    std::string folder;
    std::string path;
  } cases[] = {
      {"sub", dir_ + "/sub/page.html"},           {"./sub/", dir_ + "/sub/page.html"},
      {"sub//", dir_ + "/sub/page.html"},         {"", dir_ + "/sub"},
      {dir_ + "/./sub", dir_ + "/sub/page.html"},
  };
  for (const Case& c : cases) {
    CFileFind find;
    std::string path;
    // The empty folder stands for the working folder and is searched for the entry named sub
    // itself; the other rows look for page.html. Every expected path is absolute, with no "./" and
    // no doubled slash.
    if (find.FindFile(c.folder, c.folder.empty() ? "sub" : "*.html") && find.FindNextFile())
      path = find.GetFilePath();
    EXPECT_EQ(path, c.path) << "folder \"" << c.folder << "\"";
  }
  std::filesystem::current_path(cwd);
}

TEST_F(FindTest, AttributeBitsAreDerivedFromTheEntry) {
  Write("plain.html", "x");
  chmod(Write("locked.html", "x").c_str(), 0444);
  Write(".hidden.css", "x");
  MakeFolder("folder");
  chmod(MakeFolder("locked-folder").c_str(), 0555);
  ASSERT_EQ(symlink("plain.html", (dir_ + "/file-link").c_str()), 0);
  ASSERT_EQ(symlink("folder", (dir_ + "/folder-link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir_ + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);

  std::map<std::string, uint32_t> found = List(dir_, "*.*");
  // The bits combine: the plain file's 0x20 gains 0x01 when read-only and 0x02 when the name
  // starts with a dot. A folder gives 0x10, plus 0x01 when read-only. A link gives 0x400, plus
  // 0x10 when it leads to a folder. The pipe gives none.
  EXPECT_EQ(found["plain.html"], 0x20u);
  EXPECT_EQ(found["locked.html"], 0x21u);
  EXPECT_EQ(found[".hidden.css"], 0x22u);
  EXPECT_EQ(found["folder"], 0x10u);
  EXPECT_EQ(found["locked-folder"], 0x11u);
  // A link is never an archive file: it is not cleaned through to its target.
  EXPECT_EQ(found["file-link"], 0x400u);
  EXPECT_EQ(found["folder-link"], 0x410u);
  EXPECT_EQ(found["dangling"], 0x400u);
  EXPECT_EQ(found["pipe"], 0x00u);

  // MatchesMask answers the same as the bits, also where it needs no metadata.
  CFileFind find;
  ASSERT_TRUE(find.FindFile(dir_, "*.*"));
  while (find.FindNextFile()) {
    const uint32_t bits = found[find.GetFileName()];
    // A two-bit mask such as 0x21 fits an entry that holds either bit, and 0x04, set on no entry,
    // must fit none.
    for (uint32_t mask : {0x01u, 0x02u, 0x10u, 0x20u, 0x21u, 0x30u, 0x04u, 0x400u}) {
      EXPECT_EQ(find.MatchesMask(mask), (bits & mask) != 0)
          << find.GetFileName() << " mask " << mask;
    }
    const std::string& name = find.GetFileName();
    EXPECT_EQ(find.IsSymbolicLink(),
              name == "file-link" || name == "folder-link" || name == "dangling");
    // IsDirectory follows a link to a folder and is true for the dots, while the dangling link and
    // the file link are not folders.
    EXPECT_EQ(find.IsDirectory(), name == "folder" || name == "locked-folder" ||
                                      name == "folder-link" || find.IsDots());
  }
}

TEST_F(FindTest, SizeAndTimes) {
  const std::string file = Write("page.html", std::string(100, 'x'));
  const std::string old = Write("old.html", "");
  const std::string ancient = Write("ancient.html", "");
  MakeFolder("folder");
  const time_t before = time(nullptr);
  const struct timespec times[2] = {{1000000000, 0}, {1706709900, 0}};  // 2024-01-31 14:05
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // 1950-06-01, and 1899-12-31 (before the first time there is).
  const struct timespec oldTimes[2] = {{-618105600, 0}, {-618105600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), oldTimes, 0), 0);
  const struct timespec ancientTimes[2] = {{-2209075200, 0}, {-2209075200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ancient.c_str(), ancientTimes, 0), 0);

  CFileFind find;
  ASSERT_TRUE(find.FindFile(dir_, "*.*"));
  int seen = 0;
  while (find.FindNextFile()) {
    const std::string& name = find.GetFileName();
    if (name == "page.html") {
      ++seen;
      EXPECT_EQ(find.GetLength(), 100u);
      EXPECT_EQ(find.GetLastAccessTime(), 1000000000);
      EXPECT_EQ(find.GetLastWriteTime(), 1706709900);
      // The file was created by Write, just before before was read, so creation time gets 5 s of
      // slack below and is otherwise only bounded.
      EXPECT_GE(find.GetCreationTime(), before - 5);
      EXPECT_LE(find.GetCreationTime(), time(nullptr));
    } else if (name == "old.html") {
      ++seen;
      EXPECT_EQ(find.GetLastWriteTime(), -618105600);
    } else if (name == "ancient.html") {
      ++seen;
      // Some file systems clamp the time to 1901; what they keep is given exactly.
      struct stat st {};
      ASSERT_EQ(stat(ancient.c_str(), &st), 0);
      // A kept time earlier than -2208988800 is expected back as 0; any later one, even a negative
      // one, exactly as stat reports it.
      const int64_t expected = st.st_mtime < -2208988800 ? 0 : int64_t(st.st_mtime);
      EXPECT_EQ(find.GetLastWriteTime(), expected);
    } else if (name == "folder") {
      ++seen;
      EXPECT_EQ(find.GetLength(), 0u);  // as Windows gives a folder
    }
  }
  // All four entries must have been listed, so a missing one cannot pass unnoticed.
  EXPECT_EQ(seen, 4);
}

TEST_F(FindTest, NamesAreGivenBackByteForByte) {
  // Blanks, quotes, control characters, a non-ASCII name and a leading hyphen must all come back
  // unchanged and still count as plain files with 0x20.
  const std::vector<std::string> names = {"with blank.html",
                                          "quote\"s.html",
                                          "it's.css",
                                          "line\nbreak.html",
                                          "\xE6\x97\xA5\xE6\x9C\xAC.html",
                                          "-leading-hyphen.css",
                                          "tab\there.html"};
  for (const auto& n : names) Write(n, "x");
  std::vector<std::string> found;
  CFileFind find;
  // "**" fits every name, the dots included, and the loop skips those.
  ASSERT_TRUE(find.FindFile(dir_, "**"));
  while (find.FindNextFile()) {
    if (find.IsDots()) continue;
    found.push_back(find.GetFileName());
    EXPECT_EQ(find.GetFilePath(), dir_ + "/" + found.back());
    EXPECT_EQ(find.GetAttributes(), 0x20u) << found.back();
  }
  std::vector<std::string> expected = names;
  // Both lists are sorted because the listing follows the file system's order.
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

TEST_F(FindTest, AFolderThatCannotBeListedGivesNoEntries) {
  const std::string file = Write("not-a-folder", "x");
  // A missing folder, a plain file and a file with a trailing slash all fail to open, and
  // FindNextFile after that failure must also return false.
  for (const std::string& folder : {dir_ + "/missing", file, file + "/"}) {
    CFileFind find;
    EXPECT_FALSE(find.FindFile(folder, "*.*")) << folder;
    EXPECT_FALSE(find.FindNextFile()) << folder;
  }

  // A folder without read permission. Root reads it anyway, so the listing is then made by
  // a child that has given up root's rights.
  const std::string locked = MakeFolder("locked");
  Write("locked/inside.html", "x");
  // After dropping to id 65534 the child must still be able to pass through dir_, which mkdtemp
  // created for its owner only.
  chmod(dir_.c_str(), 0755);
  chmod(locked.c_str(), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Exit code 77 tells the parent that root's rights could not be given up, 1 that the locked
    // folder was opened or listed, and 0 that it was refused. _exit skips the exit handlers and
    // the buffers copied from the test process.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    CFileFind find;
    const bool opened = find.FindFile(locked, "*.*");
    _exit(opened || find.FindNextFile() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root's rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the locked folder was listed";
}
#endif  // _WIN32

}  // namespace
