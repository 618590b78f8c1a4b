// Runs cut short or overlapping: darnwick-cli killed with SIGKILL in the middle of a run,
// two runs of the same folder at once, and two Darnwick windows started together.
#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "reliability/reliability.h"

namespace reliability {
namespace {

const char kSeparator[] = "---------------";

class RunFaultsTest : public ReliabilityTest {
 protected:
  // Pages in three folders, each one different so that a copy in the wrong place shows.
  void MakeSite(int pagesPerFolder) {
    for (const char* folder : {"", "/sub", "/sub/deeper"}) {
      for (int i = 0; i < pagesPerFolder; ++i) {
        WriteFile(site_ + folder + "/page" + std::to_string(i) + ".html",
                  "<html><body><p>page " + std::string(folder) + std::to_string(i) +
                      "<p>x</body></html>\n");
      }
    }
    WriteFile(site_ + "/style.css", kSloppyCss);
  }

  std::vector<std::string> Backups() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(site_)) {
      const std::string name = e.path().filename();
      if (name.find("back-$$") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RunFaultsTest, KilledMidRunEveryChangedFileHasItsOriginalAndTheNextRunStartsCleanly) {
  MakeSite(3);
  const Snapshot original = Take(root_);

  // SIGKILL to the program alone, while a cleaner is at work on the third file: that cleaner
  // runs on by itself (it has a process group of its own) and may still rewrite its file.
  CliRun run;
  run.args = {site_};
  run.pathDirs = {StandInCleaners()};
  run.env = {"DARNWICK_RELIABILITY_MODE=slow", "DARNWICK_RELIABILITY_MS=100"};
  bool killed = false;
  run.onOutput = [&](const std::string& out, pid_t pid) {
    const auto lines = Lines(out);
    if (!killed && std::count(lines.begin(), lines.end(), kSeparator) >= 4 && out.back() == '\n' &&
        lines.back().find("cleaned: ") == 0) {
      killed = true;
      kill(pid, SIGKILL);
    }
  };
  const CliResult first = RunCli(run);
  ASSERT_TRUE(killed) << first.all();
  EXPECT_EQ(first.exitCode, -SIGKILL);
  // The orphaned cleaner's last write.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Snapshot afterKill = Take(root_);
  int lost = 0;
  EXPECT_EQ(Join(CheckPromise(original, afterKill, "site", {}, &lost)), "");
  EXPECT_EQ(lost, 0);
  int changed = 0;
  for (const auto& [rel, contents] : original) {
    if (rel.find("site/") == 0 && afterKill.at(rel) != contents) ++changed;
  }
  EXPECT_GE(changed, 3);
  EXPECT_LT(changed, 10);
  const std::vector<std::string> firstBackup = Backups();
  ASSERT_EQ(firstBackup.size(), 1u);

  // A new run: every file again, a backup folder of its own, the first one left as it was.
  run.onOutput = {};
  const CliResult second = RunCli(run);
  ASSERT_FALSE(second.timedOut);
  EXPECT_EQ(second.exitCode, 0) << second.all();
  EXPECT_EQ(Lines(second.out).back(), "10 ファイル変換しました") << second.out;
  EXPECT_EQ(second.err, "");
  ASSERT_EQ(Backups().size(), 2u);
  const Snapshot final = Take(root_);
  for (const auto& [rel, contents] : afterKill) {
    if (rel.find("site/" + firstBackup[0] + "/") == 0) {
      EXPECT_EQ(final.at(rel), contents) << rel;
    }
  }
  EXPECT_EQ(Join(CheckPromise(original, final, "site", {}, &lost)), "");
  EXPECT_EQ(lost, 0);
}

TEST_F(RunFaultsTest, TwoRunsOfOneFolderAtOnceKeepEveryOriginal) {
  MakeSite(2);
  const Snapshot original = Take(root_);
  CliRun run;
  run.args = {site_};
  auto a = std::async(std::launch::async, RunCli, run);
  auto b = std::async(std::launch::async, RunCli, run);
  const CliResult ra = a.get(), rb = b.get();
  EXPECT_EQ(ra.exitCode, 0) << ra.all();
  EXPECT_EQ(rb.exitCode, 0) << rb.all();
  // Started in the same second, yet each has a backup folder of its own, and neither run
  // walked into the other's.
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 2u);
  const Snapshot after = Take(root_);
  for (const auto& [rel, _] : after) {
    EXPECT_EQ(std::count(rel.begin(), rel.end(), '$'),
              rel.find("back-$$") == std::string::npos ? 0 : 2)
        << rel;
  }
  EXPECT_EQ(Join(CheckPromise(original, after, "site")), "");
}

// Several windows started at the same moment, each with its own display connection: one
// stays open, every other one sees it and ends.
TEST_F(RunFaultsTest, WindowsStartedTogetherLeaveExactlyOneRunning) {
  const std::string app = DARNWICK_BIN_DIR "/Darnwick";
  if (access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "built without the window";
  const std::string runtime = root_ + "/runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms(0700));

  // The children wait on a pipe; closing its write end releases them all at once.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  constexpr int kWindows = 4;
  std::vector<pid_t> pids;
  for (int i = 0; i < kWindows; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);

  std::set<pid_t> running(pids.begin(), pids.end());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<int> exitCodes;
  while (running.size() > 1 && std::chrono::steady_clock::now() < deadline) {
    for (pid_t pid : std::set<pid_t>(running)) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        running.erase(pid);
        exitCodes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The one left is still there a moment later: it holds the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int survivors = 0;
  for (pid_t pid : running) {
    if (waitpid(pid, nullptr, WNOHANG) == 0) ++survivors;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(survivors, 1);
  EXPECT_EQ(exitCodes.size(), std::size_t(kWindows - 1));
  for (int code : exitCodes) EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace reliability
