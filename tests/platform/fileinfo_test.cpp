/*
 * Tests platform::GetFileInfo, which reads a file's size and its creation, access and write times
 * in whole seconds, and platform::FileTimeToSeconds, which turns a Windows file time into seconds.
 * Each fixture test works in its own temporary folder, which SetUp creates and TearDown removes
 * with its contents.
 */
#include "platform/fileinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

#ifndef _WIN32  // utimensat, symbolic links
class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fileinfo-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the created folder's
    // name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& contents) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  std::string dir_;
};

TEST_F(FileInfoTest, ReadsSizeAndTimesOfAFile) {
  const time_t before = time(nullptr);
  std::string path = Write("a file.txt", "hello");
  // The times carry fractions of a second; the expectations show they are truncated rather than
  // rounded, since 999999999 ns still gives 1000000000.
  const struct timespec times[2] = {{1000000000, 999999999}, {1200000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(path, info));
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.lastAccessTime, 1000000000);
  EXPECT_EQ(info.lastWriteTime, 1200000000);
  // Birth time, or the status change that utimensat made just now.
  EXPECT_GE(info.creationTime, before);
  EXPECT_LE(info.creationTime, time(nullptr));
}

TEST_F(FileInfoTest, FollowsSymbolicLinksToFiles) {
  std::string target = Write("target", "12345678");
  std::string link = dir_ + "/link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(link, info));
  EXPECT_EQ(info.size, 8);
}

TEST_F(FileInfoTest, NoInformationForFoldersMissingFilesAndEmptyPaths) {
  std::string dangling = dir_ + "/dangling";
  ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), dangling.c_str()), 0);
  std::string folderLink = dir_ + "/folder-link";
  ASSERT_EQ(symlink(dir_.c_str(), folderLink.c_str()), 0);
  const std::string paths[] = {dir_, dir_ + "/", folderLink, dir_ + "/missing", dangling, ""};
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    platform::FileInfo info;
    // Fields are preset to 7 so that the checks show a failing call clearing them to 0.
    info.size = 7;
    info.lastWriteTime = 7;
    EXPECT_FALSE(platform::GetFileInfo(paths[i], info)) << "case " << i;
    EXPECT_EQ(info.size, 0) << "case " << i;
    EXPECT_EQ(info.creationTime, 0) << "case " << i;
    EXPECT_EQ(info.lastAccessTime, 0) << "case " << i;
    EXPECT_EQ(info.lastWriteTime, 0) << "case " << i;
  }
}
#endif  // _WIN32

TEST(FileTime, ConvertsWindowsFileTimesToSeconds) {
  struct Case {
    uint64_t fileTime;
    int64_t seconds;
  };
  // File times count 100 ns ticks. 116444736000000000 ticks map to 0 seconds; 12345678 more ticks
  // are 1.23 s and truncate to 1; tick 0 lies 11644473600 s earlier. (2^63 - 1) / 10^7 is
  // 922337203685 whole seconds, and any value with the top bit set gives kBadTime.
  const Case cases[] = {
      {116444736000000000ull, 0},
      {116444736000000000ull + 12345678, 1},
      {116444736000000000ull + 10000000ull * 1700000000, 1700000000},
      {0, -11644473600},
      {(uint64_t(1) << 63) - 1, 922337203685 - 11644473600},
      {uint64_t(1) << 63, platform::kBadTime},
      {~uint64_t(0), platform::kBadTime},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(platform::FileTimeToSeconds(cases[i].fileTime), cases[i].seconds) << "case " << i;
  }
}

}  // namespace
