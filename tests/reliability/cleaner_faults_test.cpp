// Cleaners that misbehave, driven through darnwick-cli end to end: whatever the cleaner
// does, the run goes on to the next file, ends normally, and every changed file has its
// original in the backup tree.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "reliability/reliability.h"

namespace reliability {
namespace {

const char kSeparator[] = "---------------";

int CountRows(const std::string& out) {
  const auto lines = Lines(out);
  return int(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return std::count(l.begin(), l.end(), '\t') == 3;
  }));
}

int CountSeparators(const std::string& out) {
  const auto lines = Lines(out);
  return int(std::count(lines.begin(), lines.end(), kSeparator));
}

class CleanerFaultsTest : public ReliabilityTest {
 protected:
  // A small site of two pages and a style sheet in caseRoot/site, and files beside it that
  // no run may touch.
  std::string MakeSite(const std::string& caseRoot) {
    WriteFile(caseRoot + "/outside/keep.html", kSloppyPage);
    const std::string site = caseRoot + "/site";
    WriteFile(site + "/a.html", kSloppyPage);
    WriteFile(site + "/sub/b.html", kSloppyPage);
    WriteFile(site + "/c.css", kSloppyCss);
    return site;
  }
};

TEST_F(CleanerFaultsTest, EveryMisbehaviourEndsInANormalRunWithTheOriginalsKept) {
  const std::string standIns = StandInCleaners();
  const std::string empty = root_ + "/no-cleaners";
  const std::string notRunnable = root_ + "/not-runnable";
  fs::create_directories(empty);
  fs::create_directories(notRunnable);
  for (const char* name : {"tidy", "csstidy"}) {
    WriteFile(notRunnable + "/" + name, "#!/bin/sh\necho never\n");
    fs::permissions(notRunnable + "/" + name, fs::perms(0644));
  }
  const std::string tenMegabyteLine(10 * 1024 * 1024, 'x');

  struct Case {
    const char* name;
    std::string cleaners;  // the whole PATH: the cleaners found there, or none
    const char* mode;
    // Text the output must hold (the cleaner's own words, or the 10 MB line).
    std::string expected;
    bool changesFiles;
  } cases[] = {
      {"crashes after writing half the file", standIns, "crash", "about to crash", true},
      {"exits at once with an error", standIns, "fail", "reliability cleaner: refusing", false},
      {"is missing", empty, "", "tidy が ", false},
      {"is not executable", notRunnable, "", "tidy が ", false},
      {"prints binary bytes", standIns, "binary", "", false},
      {"prints one line of 10 MB", standIns, "longline", "\n" + tenMegabyteLine + "\n", true},
  };
  // The runs spend most of their time waiting for cleaners and pauses: all at once.
  struct Outcome {
    std::string caseRoot;
    Snapshot before;
    std::future<CliResult> result;
  };
  std::vector<Outcome> outcomes;
  for (const Case& c : cases) {
    const std::string caseRoot =
        root_ + "/" + (c.mode[0] ? c.mode : fs::path(c.cleaners).filename().string());
    MakeSite(caseRoot);
    CliRun run;
    run.args = {caseRoot + "/site"};
    run.pathDirs = {c.cleaners};
    run.replacePath = true;
    run.env = {std::string("DARNWICK_RELIABILITY_MODE=") + c.mode};
    Snapshot before = Take(caseRoot);
    outcomes.push_back({caseRoot, std::move(before), std::async(std::launch::async, RunCli, run)});
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const CliResult r = outcomes[i].result.get();
    ASSERT_FALSE(r.timedOut) << r.all().substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.all().substr(0, 4000);
    // Each file had its cleaner run (or tried) to the end and was listed.
    EXPECT_EQ(CountSeparators(r.out), 6) << r.out.substr(0, 4000);
    EXPECT_EQ(CountRows(r.out), 3) << r.out.substr(0, 4000);
    EXPECT_EQ(Lines(r.out).back(), "3 ファイル変換しました");
    if (!c.expected.empty()) {
      EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out.substr(0, 4000);
    }

    const Snapshot after = Take(outcomes[i].caseRoot);
    int lost = 0;
    EXPECT_EQ(Join(CheckPromise(outcomes[i].before, after, "site", {}, &lost)), "");
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(after.at("site/a.html") != kSloppyPage, c.changesFiles);
  }
}

// A cleaner that cannot be started (missing, not executable) leaves the file as it was, and
// the log says which cleaner it was.
TEST_F(CleanerFaultsTest, ACleanerThatCannotStartIsNamedInTheLog) {
  const std::string caseRoot = root_ + "/nostart";
  const std::string site = MakeSite(caseRoot);
  const std::string empty = root_ + "/no-cleaners";
  fs::create_directories(empty);
  CliRun run;
  run.args = {site, "a.html"};
  run.pathDirs = {empty};
  run.replacePath = true;
  const CliResult r = RunCli(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read(site + "/a.html"), kSloppyPage);
  bool named = false;
  for (const std::string& line : Lines(r.out)) {
    if (line.find("tidy") != std::string::npos) named = true;
  }
  EXPECT_TRUE(named) << r.out;
}

// The runner pauses 2 ms after every line it posts so that no flood of output can drown the
// window; a million lines therefore take more than half an hour (a known limit, in the
// README). Here a few thousand lines must all arrive, whole and in order, and the page is
// cleaned as usual. DARNWICK_FLOOD_LINES=1000000 runs the full flood by hand.
TEST_F(CleanerFaultsTest, AFloodOfLinesReachesTheLogWholeAndInOrder) {
  const char* given = std::getenv("DARNWICK_FLOOD_LINES");
  const long count = given ? std::atol(given) : 4000;
  const std::string site = MakeSite(root_ + "/flood");
  const Snapshot before = Take(root_ + "/flood");
  CliRun run;
  run.args = {site, "a.html"};
  run.pathDirs = {StandInCleaners()};
  run.env = {"DARNWICK_RELIABILITY_MODE=lines",
             "DARNWICK_RELIABILITY_LINES=" + std::to_string(count)};
  run.deadline = std::chrono::seconds(60 + count / 200);
  const CliResult r = RunCli(run);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  long next = 0;
  for (const std::string& line : Lines(r.out)) {
    if (line.starts_with("line ")) {
      ASSERT_EQ(line, "line " + std::to_string(next)) << "lines lost or out of order";
      ++next;
    }
  }
  EXPECT_EQ(next, count);
  int lost = 0;
  EXPECT_EQ(Join(CheckPromise(before, Take(root_ + "/flood"), "site", {}, &lost)), "");
  EXPECT_EQ(lost, 0);
}

// A cleaner that never ends holds the run: Ctrl-C (the Cancel of darnwick-cli) is seen at
// once but, as Cancel does, waits for the file under way. Darnwick has no time limit of its
// own; once the cleaner is gone the run stops without starting another file.
TEST_F(CleanerFaultsTest, ACleanerThatNeverEndsHoldsTheRunUntilItIsKilledThenCtrlCStops) {
  for (const char* name : {"a.html", "b.html", "c.html"})
    WriteFile(site_ + "/" + name, kSloppyPage);
  const std::string pidFile = root_ + "/outside/cleaner.pid";
  WriteFile(pidFile, "");
  const std::string standIns = StandInCleaners();
  const Snapshot before = Take(root_);

  CliRun run;
  run.args = {site_};
  run.pathDirs = {standIns};
  run.env = {"DARNWICK_RELIABILITY_MODE=hang", "DARNWICK_RELIABILITY_PIDFILE=" + pidFile};
  std::atomic<bool> interrupted{false};
  run.onOutput = [&](const std::string& out, pid_t pid) {
    if (!interrupted && out.find("hanging on ") != std::string::npos) {
      interrupted = true;
      kill(-pid, SIGINT);  // a terminal's Ctrl-C goes to the whole foreground group
    }
  };
  // The output is read on this thread, so the cleaner is killed from another.
  std::atomic<bool> done{false}, heldTwoSeconds{false};
  std::chrono::steady_clock::time_point killed{};
  std::thread killer([&] {
    while (!interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    heldTwoSeconds = !done;
    pid_t cleaner = 0;
    std::ifstream(pidFile) >> cleaner;
    killed = std::chrono::steady_clock::now();
    if (cleaner > 0) kill(cleaner, SIGKILL);
  });
  const CliResult r = RunCli(run);
  const auto ended = std::chrono::steady_clock::now();
  done = true;
  killer.join();

  ASSERT_TRUE(interrupted) << r.all();
  ASSERT_FALSE(r.timedOut) << r.all();
  EXPECT_TRUE(heldTwoSeconds) << "the run ended while its cleaner still ran";
  EXPECT_EQ(r.exitCode, 130) << r.all();
  EXPECT_EQ(Lines(r.out).back(), "1 ファイル変換しました") << r.out;
  // One file was tried; the others were neither backed up nor cleaned.
  EXPECT_EQ(CountSeparators(r.out), 2) << r.out;
  Snapshot after = Take(root_);
  after.erase("outside/cleaner.pid");
  Snapshot expected = before;
  expected.erase("outside/cleaner.pid");
  EXPECT_EQ(Join(CheckPromise(expected, after, "site")), "");
  const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - killed);
  RecordProperty("stopped_ms_after_the_cleaner_was_killed", int(stopMs.count()));
}

}  // namespace
}  // namespace reliability
