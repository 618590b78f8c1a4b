// Size and times through CPath, on real files in a temporary folder.
// POSIX only (utimensat, TZ, sparse files, POSIX paths).
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "path/Path.h"
#include "platform/text.h"

namespace {

using platform::kCodePageSjis;
using platform::kCodePageUtf8;

class PathFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "path-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    if (!shm_.empty()) unlink(shm_.c_str());
  }

  // Writes a file below the temporary folder (creating its folders) and returns its path.
  std::string Write(const std::string& relative, const std::string& contents) {
    std::string path = dir_ + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  // Sets the access and write times; false when the file system does not keep them as given.
  static bool SetTimes(const std::string& path, time_t access, time_t write) {
    const struct timespec times[2] = {{access, 0}, {write, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return false;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_atime == access && st.st_mtime == write;
  }

  std::string dir_;
  std::string shm_;
};

TEST_F(PathFileTest, SizeAndTimesThroughBlanksAndJapaneseNames) {
  const time_t before = time(nullptr);
  const std::string utf8 = Write("my \xE8\xA1\xA8 folder/\xE3\x83\x95\xE3\x82\xA1 a.html", "<p>");
  ASSERT_TRUE(SetTimes(utf8, 1000000000, 1200000000));
  // Code page 932 names on disk: the trail byte 0x5C is an ordinary byte of a POSIX name.
  const std::string sjis = Write("\x95\x5C dir/\x95\x5C.html", "12345");
  ASSERT_TRUE(SetTimes(sjis, 1000000001, 1200000001));
  // A backslash is part of a POSIX name.
  const std::string backslash = Write("a\\b.html", "1234567");
  ASSERT_TRUE(SetTimes(backslash, 1000000002, 1200000002));

  struct Case {
    std::string path;
    unsigned codePage;
    std::string fileName;
    int64_t size;
    int64_t access;
    int64_t write;
  };
  const Case cases[] = {
      {utf8, kCodePageUtf8, "\xE3\x83\x95\xE3\x82\xA1 a.html", 3, 1000000000, 1200000000},
      {sjis, kCodePageSjis, "\x95\x5C.html", 5, 1000000001, 1200000001},
      {backslash, kCodePageUtf8, "a\\b.html", 7, 1000000002, 1200000002},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    for (bool quoted : {false, true}) {
      std::string text = quoted ? "\"" + c.path + "\"" : c.path;
      CPath path(text.c_str(), false, false, PathStyle::Posix, c.codePage);
      EXPECT_EQ(path.GetFileName(), c.fileName);
      int64_t size = -1;
      EXPECT_TRUE(path.GetSize(size));
      EXPECT_EQ(size, c.size);
      int64_t time = -1;
      EXPECT_TRUE(path.GetTime(time, 2));
      EXPECT_EQ(time, c.write);
      for (int kind : {1, 7, -1}) {
        EXPECT_TRUE(path.GetTime(time, kind));
        EXPECT_EQ(time, c.access) << "kind " << kind;
      }
      // Birth time, or the status change that setting the times made.
      EXPECT_TRUE(path.GetTime(time, 0));
      EXPECT_GE(time, before);
      EXPECT_LE(time, ::time(nullptr));
    }
  }
}

TEST_F(PathFileTest, EveryCallReadsTheFileAfresh) {
  const std::string file = Write("a.css", "x");
  CPath path(file.c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
  int64_t size = 0;
  ASSERT_TRUE(path.GetSize(size));
  EXPECT_EQ(size, 1);
  Write("a.css", "longer");
  ASSERT_TRUE(path.GetSize(size));
  EXPECT_EQ(size, 6);
  std::filesystem::remove(file);
  EXPECT_FALSE(path.GetSize(size));
  EXPECT_EQ(size, 0);
}

TEST_F(PathFileTest, NoInformationForFoldersMissingFilesAndEmptyNames) {
  Write("web/.htaccess", "deny");
  const std::string texts[] = {
      dir_ + "web",            // a folder
      dir_ + "web/",           // a folder, by its folder part
      dir_ + "web/.htaccess",  // no title, so the path names the folder
      dir_ + "missing.html",  "", "\"\"",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    CPath path(texts[i].c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
    int64_t size = 5, time = 5;
    EXPECT_FALSE(path.GetSize(size)) << "case " << i;
    EXPECT_EQ(size, 0) << "case " << i;
    for (int kind : {0, 1, 2}) {
      time = 5;
      EXPECT_FALSE(path.GetTime(time, kind)) << "case " << i;
      EXPECT_EQ(time, 0) << "case " << i;
    }
  }
}

TEST_F(PathFileTest, SizeBeyondFourGigabytes) {
  const std::string file = Write("big.bin", "");
  const int64_t size4g = int64_t(1) << 32;
  if (truncate(file.c_str(), size4g) != 0) GTEST_SKIP() << "no sparse 4 GiB file here";
  CPath path(file.c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
  int64_t size = 0;
  EXPECT_TRUE(path.GetSize(size));
  EXPECT_EQ(size, size4g);
  ASSERT_EQ(truncate(file.c_str(), size4g + 5), 0);
  EXPECT_TRUE(path.GetSize(size));
  EXPECT_EQ(size, size4g + 5);
}

// Sets TZ for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(PathFileTest, TimesComeBackExactlyWhateverTheDaylightSaving) {
  const std::string file = Write("t.html", "t");
  CPath path(file.c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
  // Central European time, with summer time from the last Sunday of March to the last of
  // October: one time in each half of the year, and one in the hour that summer time skips.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (time_t t : {time_t(1609502400), time_t(1625140800), time_t(1616893200), time_t(0),
                   time_t(-631152000)}) {
    if (!SetTimes(file, t, t)) {
      ADD_FAILURE() << "cannot set the time " << t;
      continue;
    }
    int64_t got = 1;
    EXPECT_TRUE(path.GetTime(got, 2));
    EXPECT_EQ(got, t);
    EXPECT_TRUE(path.GetTime(got, 1));
    EXPECT_EQ(got, t);
  }
}

TEST_F(PathFileTest, TimesBefore1900GiveZero) {
  const time_t y1800 = -5364662400;
  const time_t y1900 = -2208988800;
  // ext4 keeps no time before 1901; tmpfs keeps any.
  std::string file = Write("old.html", "o");
  if (!SetTimes(file, y1900, y1800)) {
    char shm[] = "/dev/shm/darnwick-path-XXXXXX";
    int fd = mkstemp(shm);
    if (fd < 0) GTEST_SKIP() << "no file system here keeps times before 1901";
    close(fd);
    file = shm;
    shm_ = file;
    if (!SetTimes(file, y1900, y1800)) GTEST_SKIP() << "no file system here keeps such times";
  }
  CPath path(file.c_str(), false, false, PathStyle::Posix, kCodePageUtf8);
  int64_t time = 1;
  EXPECT_TRUE(path.GetTime(time, 2));
  EXPECT_EQ(time, 0);
  EXPECT_TRUE(path.GetTime(time, 1));
  EXPECT_EQ(time, y1900);
}

}  // namespace

#endif  // _WIN32
