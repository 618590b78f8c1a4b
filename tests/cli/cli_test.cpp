// darnwick-cli end to end: the real program on real folder trees, with the real cleaners
// unless a test needs a cleaner that takes its time.
// POSIX only (fork, poll, signals, the real cleaners); tests/windows/cli-e2e runs
// darnwick-cli.exe under Wine.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "support/child.h"

namespace fs = std::filesystem;

namespace {

const std::string kCli = DARNWICK_BIN_DIR "/darnwick-cli";
const std::string kSeparator = "---------------";

using support::Lines;
using support::Read;
using support::WriteFile;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct CliSetup {
  std::string cwd = DARNWICK_BIN_DIR;  // where the cleaners' settings files are
  std::string pathPrefix;              // put before PATH
  std::vector<std::pair<std::string, std::string>> env;
  // Sees the standard output as it grows and may act on the running program (its pid is
  // given); returning false closes the pipe, as a reader that goes away does.
  std::function<bool(const std::string&, pid_t)> onOutput;
};

// Runs darnwick-cli, in a process group of its own as a shell runs a foreground job.
Result RunCli(const std::vector<std::string>& args, const CliSetup& setup = {}) {
  Result result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kCli.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string path =
      setup.pathPrefix + (setup.pathPrefix.empty() ? "" : ":") + std::getenv("PATH");

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(setup.cwd.c_str()) != 0) _exit(127);
    setenv("PATH", path.c_str(), 1);
    for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  std::function<bool(const std::string&)> seen;
  if (setup.onOutput) seen = [&](const std::string& text) { return setup.onOutput(text, pid); };
  if (!support::ReadChildOutput(out[0], err[0], std::chrono::seconds(60), result.out, result.err,
                                seen)) {
    kill(-pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by a signal is told apart from one that exits with 128 + signal.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    site_ = root_ + "/site";
    fs::create_directory(site_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The backup folders in the site's top folder.
  std::vector<std::string> Backups() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(site_)) {
      const std::string name = e.path().filename();
      if (name.find("back-$$") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A folder whose tidy and csstidy take their time and then append "cleaned" to the file.
  std::string SlowCleaners() {
    const std::string cleaners = root_ + "/cleaners";
    fs::create_directory(cleaners);
    for (const char* name : {"tidy", "csstidy"}) {
      fs::create_symlink(DARNWICK_TEST_HELPERS_DIR "/walk_slow_cleaner", cleaners + "/" + name);
    }
    return cleaners;
  }

  std::string root_, site_;
};

TEST_F(CliTest, WrongArgumentsGiveUsageAndExitStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{}, "usage: darnwick-cli [--no-subfolders] FOLDER [NAME_PIECE]"},
      {{"a", "b", "c"}, "usage:"},
      {{"--recurse", "a"}, "unknown option --recurse"},
      {{""}, kFolderNeededText},
      {{"", "html"}, kFolderNeededText},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // An empty folder made no backup folder anywhere, in particular not in the working folder.
  for (const auto& e : fs::directory_iterator(DARNWICK_BIN_DIR)) {
    EXPECT_EQ(e.path().filename().string().find("back-$$"), std::string::npos) << e.path();
  }

  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--no-subfolders"), std::string::npos);
  EXPECT_NE(help.out.find("130"), std::string::npos);
}

TEST_F(CliTest, ConvertsASiteTreeWithTheRealCleaners) {
  const std::string page = "<html><head><title>t</title></head><body><p>hi</body></html>\n";
  const std::string sheet = "a{color:red;background:blue}\n";
  const std::string japanese =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>日本</title></head>"
      "<body><p>日本語のページ</body></html>\n";
  WriteFile(site_ + "/index.html", page);
  WriteFile(site_ + "/css/style.css", sheet);
  WriteFile(site_ + "/notes.txt", "notes\n");
  WriteFile(site_ + "/ja/日本語 ページ.html", japanese);
  WriteFile(site_ + "/old/back-$$20200101000000/index.html", page);
  fs::create_directory(site_ + "/img");
  const struct timespec times[2] = {{0, 0}, {1706709900, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (site_ + "/notes.txt").c_str(), times, 0), 0);

  const Result r = RunCli({site_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines.front(), "0 ファイル変換しました");
  EXPECT_EQ(lines.back(), "4 ファイル変換しました");

  // Cleaned in place; the text file is listed but left alone; the old backup is untouched.
  EXPECT_NE(Read(site_ + "/index.html"), page);
  EXPECT_NE(Read(site_ + "/index.html").find("<p>hi</p>"), std::string::npos);
  EXPECT_NE(Read(site_ + "/css/style.css"), sheet);
  EXPECT_NE(Read(site_ + "/ja/日本語 ページ.html").find("日本語のページ</p>"), std::string::npos);
  EXPECT_EQ(Read(site_ + "/notes.txt"), "notes\n");
  EXPECT_EQ(Read(site_ + "/old/back-$$20200101000000/index.html"), page);

  // The originals in a new backup tree that mirrors the walked folders.
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(std::regex_match(backups[0], std::regex(R"(back-\$\$\d{14})"))) << backups[0];
  const std::string backup = site_ + "/" + backups[0];
  EXPECT_EQ(Read(backup + "/index.html"), page);
  EXPECT_EQ(Read(backup + "/css/style.css"), sheet);
  EXPECT_EQ(Read(backup + "/ja/日本語 ページ.html"), japanese);
  EXPECT_TRUE(fs::is_directory(backup + "/img"));
  EXPECT_TRUE(fs::is_directory(backup + "/old"));
  EXPECT_FALSE(fs::exists(backup + "/old/back-$$20200101000000"));
  EXPECT_FALSE(fs::exists(backup + "/notes.txt"));
  EXPECT_FALSE(fs::exists(backup + "/" + backups[0]));

  // One row per handled file, after its cleaners' output; a status line per folder, the
  // chosen folder's last; two separator lines after each of the three cleaner runs.
  std::vector<std::string> rows;
  std::vector<std::string> statuses;
  int separators = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (std::count(line.begin(), line.end(), '\t') == 3) rows.push_back(line);
    if (line.rfind("(", 0) == 0) statuses.push_back(line);
    if (line == kSeparator) {
      ++separators;
      if (separators % 2 == 1) {
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i + 1], kSeparator);
        EXPECT_EQ(std::count(lines[i + 2].begin(), lines[i + 2].end(), '\t'), 3) << lines[i + 2];
      }
    }
  }
  EXPECT_EQ(separators, 6) << r.out;
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_NE(
      std::find(rows.begin(), rows.end(), "notes.txt\t" + site_ + "/\t6 B\t2024-01-31 02:05 PM"),
      rows.end())
      << r.out;
  const std::regex row(R"(([^\t]+)\t(/[^\t]*/)\t(\d+ K?B)\t(\d{4}-\d\d-\d\d \d\d:\d\d [AP]M))");
  for (const auto& line : rows) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    EXPECT_EQ(m[3].str(), FormatSizeText(int64_t(fs::file_size(m[2].str() + m[1].str()))));
  }
  const std::vector<std::string> folders = {"ja/", "css/", "img/", "old/"};
  ASSERT_EQ(statuses.size(), folders.size() + 1) << r.out;
  for (const auto& f : folders) {
    const std::regex status(R"(\(\d\) - )" + site_ + "/" + f);
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end() - 1,
                            [&](const std::string& s) { return std::regex_match(s, status); }))
        << f << "\n"
        << r.out;
  }
  EXPECT_EQ(statuses.back(), "(2) - " + site_ + "/");
}

TEST_F(CliTest, NamePieceAndNoSubfolders) {
  const std::string page = "<html><head><title>t</title></head><body><p>hi</body></html>\n";
  WriteFile(site_ + "/index.html", page);
  WriteFile(site_ + "/style.css", "a{color:red}\n");
  WriteFile(site_ + "/sub/page.html", page);

  const Result r = RunCli({"--no-subfolders", site_, "HTML"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "1 ファイル変換しました");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "(0) - " + site_ + "/"), 1) << r.out;
  EXPECT_NE(Read(site_ + "/index.html"), page);
  EXPECT_EQ(Read(site_ + "/style.css"), "a{color:red}\n");
  EXPECT_EQ(Read(site_ + "/sub/page.html"), page);
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Read(site_ + "/" + backups[0] + "/index.html"), page);
  EXPECT_FALSE(fs::exists(site_ + "/" + backups[0] + "/sub"));
}

TEST_F(CliTest, ASecondRunKeepsTheFirstRunsOriginals) {
  const std::string page = "<html><head><title>t</title></head><body><p>hi</body></html>\n";
  WriteFile(site_ + "/index.html", page);
  ASSERT_EQ(RunCli({site_, "index"}).exitCode, 0);
  const std::string once = Read(site_ + "/index.html");
  ASSERT_EQ(RunCli({site_, "index"}).exitCode, 0);

  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 2u);
  // Sorted by name, the first run's folder comes first (a suffix sorts behind its base).
  EXPECT_EQ(Read(site_ + "/" + backups[0] + "/index.html"), page);
  EXPECT_EQ(Read(site_ + "/" + backups[1] + "/index.html"), once);
}

TEST_F(CliTest, CtrlCFinishesTheFileUnderWayThenStops) {
  // A cleaner that takes a second, and a terminal's Ctrl-C: SIGINT to the whole group.
  const std::string cleaners = SlowCleaners();
  const std::vector<std::string> files = {"a.html", "b.html", "sub/c.html", "sub/d.html",
                                          "sub/deeper/e.html"};
  for (const auto& f : files) WriteFile(site_ + "/" + f, "<p>" + f + "\n");

  bool interrupted = false;
  const auto started = std::chrono::steady_clock::now();
  CliSetup setup;
  setup.pathPrefix = cleaners;
  setup.onOutput = [&](const std::string& out, pid_t pid) {
    if (!interrupted && out.find("slow cleaner: ") != std::string::npos) {
      interrupted = true;
      kill(-pid, SIGINT);
    }
    return true;
  };
  const Result r = RunCli({site_, "html"}, setup);
  ASSERT_TRUE(interrupted) << r.out << r.err;
  EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // Exactly one file was cleaned, to its end, and it is the one row and the count.
  std::vector<std::string> cleaned;
  for (const auto& f : files) {
    const std::string contents = Read(site_ + "/" + f);
    if (contents != "<p>" + f + "\n") {
      EXPECT_EQ(contents, "<p>" + f + "\ncleaned\n");
      cleaned.push_back(f);
    }
  }
  ASSERT_EQ(cleaned.size(), 1u) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(lines.back(), "1 ファイル変換しました");
  EXPECT_NE(r.out.find("cleaned: " + site_ + "/" + cleaned[0] + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 2) << r.out;
  const auto rows = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return std::count(l.begin(), l.end(), '\t') == 3;
  });
  EXPECT_EQ(rows, 1) << r.out;
  // The file's backup holds what it was before.
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Read(site_ + "/" + backups[0] + "/" + cleaned[0]), "<p>" + cleaned[0] + "\n");
}

TEST_F(CliTest, AReaderThatGoesAwayDoesNotCutTheRunShort) {
  const std::vector<std::string> files = {"a.html", "b.html", "sub/c.html"};
  for (const auto& f : files) WriteFile(site_ + "/" + f, "<p>" + f + "\n");
  CliSetup setup;
  setup.pathPrefix = SlowCleaners();
  setup.env = {{"DARNWICK_WALK_CLEANER_MS", "200"}};
  // Gone while the first cleaner runs, as `darnwick-cli ... | head -3` would be.
  setup.onOutput = [](const std::string& out, pid_t) {
    return out.find("slow cleaner: ") == std::string::npos;
  };
  const Result r = RunCli({site_, "html"}, setup);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const auto& f : files) EXPECT_EQ(Read(site_ + "/" + f), "<p>" + f + "\ncleaned\n") << f;
}

TEST_F(CliTest, StartedElsewhereItUsesTheSettingsBesideItself) {
  // Without its settings HTML Tidy reads this Shift-JIS text as UTF-8 and garbles it.
  const std::string japanese = "\x93\xFA\x96\x7B\x8C\xEA";
  WriteFile(site_ + "/index.html",
            "<html><head><title>t</title></head><body><p>" + japanese + "</body></html>\n");
  CliSetup setup;
  setup.cwd = root_;
  const Result r = RunCli({"site", "html"}, setup);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string cleaned = Read(site_ + "/index.html");
  EXPECT_NE(cleaned.find("<p>" + japanese + "</p>"), std::string::npos) << cleaned;
  // The relative folder still means the one below where it was started.
  EXPECT_EQ(Backups().size(), 1u);
  EXPECT_NE(r.out.find("(0) - " + site_ + "/\n"), std::string::npos) << r.out;
}

}  // namespace

#endif  // _WIN32
