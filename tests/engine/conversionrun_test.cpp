// The texts and the preparation of a conversion run, shared by the window and darnwick-cli.
#include "engine/ConversionRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32  // TZ sets the zone of the C library only
// Sets the time zone for one test and puts the old one back.
class ZoneGuard {
 public:
  // Copies the current TZ into old_ before changing it, because the string getenv returned may be
  // overwritten by the setenv that follows. tzset makes the C library reread TZ at once.
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back the saved zone, or removes TZ if there was none. It then calls tzset again so that
  // later tests see the restored zone.
  ~ZoneGuard() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells a saved empty TZ apart from no TZ at all.
  bool had_ = false;
  std::string old_;
};
#endif  // _WIN32

// 1706709900 is 19753 days after the epoch, which is 2024-01-31 00:00 UTC, plus 50700 seconds,
// which is 14 h 5 min.
constexpr int64_t k20240131_1405Utc = 1706709900;

#ifndef _WIN32  // TZ
TEST(FormatTime, UtcIgnoresTheLocalZoneAndLocalFollowsIt) {
  ZoneGuard zone("JST-9");
  // Under JST-9, which is nine hours ahead of UTC, the UTC text still reads 14:05, shown as 02:05
  // PM.
  EXPECT_EQ(FormatUtcTime(k20240131_1405Utc, "%Y-%m-%d %I:%M %p"), "2024-01-31 02:05 PM");
  EXPECT_EQ(FormatUtcTime(0, "%Y-%m-%d %I:%M %p"), "1970-01-01 12:00 AM");
  // Local time adds nine hours: 14:05 + 9:00 = 23:05 on the same day, which gives 20240131230500.
  // The $$ passes through untouched.
  EXPECT_EQ(FormatLocalTime(k20240131_1405Utc, "back-$$%Y%m%d%H%M%S"), "back-$$20240131230500");
  // 95 minutes later it is 15:40 UTC, which is 00:40 on the next day in the zone, so the date
  // crosses into February.
  EXPECT_EQ(FormatLocalTime(k20240131_1405Utc + 95 * 60, "%Y-%m-%d %I:%M %p"),
            "2024-02-01 12:40 AM");
}
#endif  // _WIN32

TEST(FormatTime, NoTextWithoutPatternForUnconvertibleTimesOrTooLongResults) {
  EXPECT_EQ(FormatUtcTime(k20240131_1405Utc, nullptr), "");
  EXPECT_EQ(FormatLocalTime(k20240131_1405Utc, nullptr), "");
  // Times too far out to convert give empty text, at both ends of the int64 range.
  EXPECT_EQ(FormatUtcTime(std::numeric_limits<int64_t>::max(), "%Y"), "");
  EXPECT_EQ(FormatLocalTime(std::numeric_limits<int64_t>::min(), "%Y"), "");
  // 127 characters fit the buffer of 128, 128 do not.
  EXPECT_EQ(FormatUtcTime(0, std::string(123, 'x').append("%Y").c_str()).size(), 127u);
  EXPECT_EQ(FormatUtcTime(0, std::string(124, 'x').append("%Y").c_str()), "");
}

#ifndef _WIN32  // glibc locales
// The window's toolkit sets the user's locale; the list still shows AM and PM.
TEST(FormatTime, AmAndPmWhateverTheLocale) {
  // The pointer setlocale returns may be overwritten by its next call, so the name is copied
  // before the locale changes.
  const std::string saved = setlocale(LC_ALL, nullptr);
  std::string compiled;
  if (!setlocale(LC_ALL, "ja_JP.UTF-8")) {
    // Not installed: build it into a folder of our own, where the C library looks first.
    std::string pattern = (fs::temp_directory_path() / "locale-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern names the created folder afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    compiled = pattern;
    const std::string command =
        "localedef -i ja_JP -f UTF-8 '" + compiled + "/ja_JP.UTF-8' >/dev/null 2>&1";
    // LOCPATH is set and the locale tried again only if localedef succeeded. Otherwise the check
    // below finds the locale not in force and the test skips.
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", compiled.c_str(), 1);
      setlocale(LC_ALL, "ja_JP.UTF-8");
    }
  }
  // Uses the query form of setlocale, which changes nothing, after both attempts.
  const bool japanese = std::string(setlocale(LC_ALL, nullptr)) == "ja_JP.UTF-8";
  char local[64] = "";
  std::tm fields{};
  fields.tm_hour = 14;
  // A tm with hour 14 makes %p give the locale's afternoon marker.
  std::strftime(local, sizeof local, "%p", &fields);
  const std::string utc = FormatUtcTime(k20240131_1405Utc, "%I:%M %p %b");
  // The locale, LOCPATH and the built folder are all restored before any check or skip, so no
  // later test runs under the Japanese locale.
  setlocale(LC_ALL, saved.c_str());
  unsetenv("LOCPATH");
  if (!compiled.empty()) fs::remove_all(compiled);
  if (!japanese) GTEST_SKIP() << "no Japanese locale and none can be built";

  // If the locale's marker were "PM", the check on utc below would prove nothing.
  EXPECT_STRNE(local, "PM");  // the locale is in force
  EXPECT_EQ(utc, "02:05 PM Jan");
}
#endif  // _WIN32

TEST(SizeText, KilobytesFromTenOn) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},       {1, "1 B"},           {10239, "10239 B"},        {10240, "10 KB"},
               {10241, "10 KB"}, {1048576, "1024 KB"}, {5368709120, "5242880 KB"}};
  // Sizes below 10240 stay in bytes. From 10240 on they are divided by 1024 and rounded down, so
  // 10241 gives 10 and 5368709120 gives 5242880.
  for (const auto& c : cases) EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
}

TEST(StatusText, CountWithOrWithoutFolder) {
  // Without a folder, the count is followed by a fixed phrase. With a folder, even an empty one,
  // the text becomes "(count) - folder".
  EXPECT_EQ(StatusText(0, nullptr), "0 ファイル変換しました");
  EXPECT_EQ(StatusText(12, nullptr), "12 ファイル変換しました");
  EXPECT_EQ(StatusText(3, "/srv/web/"), "(3) - /srv/web/");
  EXPECT_EQ(StatusText(0, ""), "(0) - ");
}

TEST(CompleteLogLine, AddsTheMissingLineEnd) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"plain", "plain\r\n"},
      {"ends in cr\r", "ends in cr\r\n"},
      {"\r", "\r\r\n"},
      {"", "\r\n"},
      {"has\r\nin the middle", "has\r\nin the middle"},
      {"line\r\n", "line\r\n"},
      {"lf only\n", "lf only\n\r\n"},
      {"cr\rinside", "cr\rinside\n"},
  };
  // Each pair fixes the output for one shape of line ending. A lone "\r" gets "\r\n" appended,
  // while "ends in cr\r" gets only "\n".
  for (const auto& c : cases) EXPECT_EQ(CompleteLogLine(c.line, 65001), c.shown) << c.line;
}

#ifndef _WIN32  // mkdtemp, utimensat, POSIX paths
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists the names in the temporary folder, sorted so the order does not depend on the file
  // system.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(RunTest, MakeFileRowShowsNameFolderSizeAndUtcDate) {
  const std::string path = dir_ + "/日本 page.html";
  std::ofstream(path, std::ios::binary) << std::string(10240, 'x');
  // utimensat takes the access time first and the modification time second; only the modification
  // time is set to the fixed instant.
  const struct timespec times[2] = {{0, 0}, {k20240131_1405Utc, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The zone is set to JST-9, where local time would read 23:05. The expected 02:05 PM therefore
  // shows that the row uses UTC.
  ZoneGuard zone("JST-9");
  CFileRow row = MakeFileRow(path.c_str());
  EXPECT_EQ(row.name, "日本 page.html");
  EXPECT_EQ(row.folder, dir_ + "/");
  EXPECT_EQ(row.size, "10 KB");
  EXPECT_EQ(row.date, "2024-01-31 02:05 PM");

  // A path that does not exist still yields a row carrying its name, with a size of zero and the
  // epoch as its date.
  row = MakeFileRow((dir_ + "/gone.html").c_str());
  EXPECT_EQ(row.name, "gone.html");
  EXPECT_EQ(row.size, "0 B");
  EXPECT_EQ(row.date, "1970-01-01 12:00 AM");
}

TEST_F(RunTest, PrepareRunFillsTheCriteriaAndMakesTheBackupFolder) {
  CFinderOptions options;
  // The backup name takes the local time during the call, which may fall in either of the two
  // seconds sampled around it.
  const int64_t before = time(nullptr);
  ASSERT_TRUE(PrepareRun(dir_, "html", true, options));
  const int64_t after = time(nullptr);

  EXPECT_EQ(options.m_strSearchFolder, dir_);
  // The entered text is wrapped in stars on both sides, so "html" matches anywhere in a name.
  EXPECT_EQ(options.m_strMask, "*html*");
  EXPECT_TRUE(options.m_bRecurse);
  EXPECT_EQ(options.m_dwFlags, uint32_t(FIND_ATTRIBUTES));
  EXPECT_EQ(options.m_dwAttributes, 0x20u);
  EXPECT_EQ(options.m_nMinSize, 0u);
  EXPECT_EQ(options.m_nMaxSize, 0u);

  std::smatch m;
  const std::string backup = options.m_strBackupFolder;
  // The expected shape is the search folder, then /back-$$, then fourteen digits of
  // YYYYmmddHHMMSS, then a closing slash.
  ASSERT_TRUE(std::regex_match(backup, m, std::regex(R"((.*)/back-\$\$(\d{14})/)"))) << backup;
  EXPECT_EQ(m[1].str(), dir_);
  EXPECT_TRUE(m[2].str() == FormatLocalTime(before, "%Y%m%d%H%M%S") ||
              m[2].str() == FormatLocalTime(after, "%Y%m%d%H%M%S"))
      << m[2];
  EXPECT_TRUE(fs::is_directory(backup));

  CFinderOptions flat;
  ASSERT_TRUE(PrepareRun(dir_ + "/", "", false, flat));
  EXPECT_EQ(flat.m_strMask, "**");
  EXPECT_FALSE(flat.m_bRecurse);
  // The folder as entered, then the separator: two in a row, which the system reads as one.
  EXPECT_EQ(flat.m_strBackupFolder.substr(0, dir_.size() + 9), dir_ + "//back-$$");
  // Both runs may fall in the same second, yet the second run still gets a folder of its own.
  EXPECT_NE(flat.m_strBackupFolder, backup);
}

TEST_F(RunTest, ARunNeverReusesABackupFolder) {
  // The names the next seconds would give are taken already.
  const int64_t now = time(nullptr);
  std::vector<std::string> taken;
  // Three consecutive seconds cover any time the two runs below may take. Each taken folder gets a
  // file, so an overwrite would be seen.
  for (int64_t t = now; t < now + 3; ++t) {
    taken.push_back(FormatLocalTime(t, "back-$$%Y%m%d%H%M%S"));
    fs::create_directory(dir_ + "/" + taken.back());
    std::ofstream(dir_ + "/" + taken.back() + "/index.html") << "original";
  }
  std::vector<std::string> made;
  for (int i = 0; i < 2; ++i) {
    CFinderOptions options;
    ASSERT_TRUE(PrepareRun(dir_, "", true, options));
    const std::string name = fs::path(options.m_strBackupFolder).parent_path().filename();
    EXPECT_EQ(name.find("back-$$"), 0u) << name;
    // Neither a name that already existed nor the first run's name may be handed out again, and
    // each new folder must start empty.
    EXPECT_EQ(std::find(taken.begin(), taken.end(), name), taken.end()) << name;
    EXPECT_EQ(std::find(made.begin(), made.end(), name), made.end()) << name;
    EXPECT_TRUE(fs::is_empty(options.m_strBackupFolder));
    made.push_back(name);
  }
  for (const auto& t : taken) {
    std::ifstream in(dir_ + "/" + t + "/index.html");
    std::string contents((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(contents, "original");
  }
}

TEST_F(RunTest, AnEmptyFolderStartsNoRun) {
  const fs::path cwd = fs::current_path();
  // Working inside the temporary folder means any backup folder wrongly made relative to the
  // working directory would show up in Entries.
  fs::current_path(dir_);
  CFinderOptions options;
  EXPECT_FALSE(PrepareRun("", "html", true, options));
  fs::current_path(cwd);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(options.m_strBackupFolder, "");
}
#endif  // _WIN32

}  // namespace
