// The tree walk on real folder trees. File names here are neither HTML nor style sheets
// unless a test means a cleaner to run; then a stand-in that leaves files alone plays it.
// POSIX only (symbolic links, permissions, fork, POSIX paths).
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/FileFinder.h"
#include "process/Messages.h"
#include "process/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

// One callback from the walk, as the test records it.
struct Event {
  int code;
  std::string text;  // FF_FOLDER: the current folder; FF_FOUND: the path just collected
  // Defaulted equality lets whole lists of events be compared in one expectation.
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  // Used only to print events in failure messages; the table is indexed directly by the code.
  static const char* names[] = {"FOUND", "SKIPPED", "FOLDER"};
  return os << names[e.code] << " " << e.text;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "walk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // top_ is the walked folder and backup_ receives the mirrors. Both sit under one temporary
    // root.
    top_ = root_ + "/top";
    backup_ = root_ + "/backup";
    fs::create_directory(top_);
    fs::create_directory(backup_);

    // The stand-in cleaners: they print their arguments and leave every file alone.
    cleaners_ = root_ + "/cleaners";
    fs::create_directory(cleaners_);
    for (const char* name : {"tidy", "csstidy"}) {
      fs::create_symlink(DARNWICK_TEST_HELPERS_DIR "/argecho", cleaners_ + "/" + name);
    }

    queue_.SetHandler([this](const platform::Message& msg) { OnMessage(msg); });
    CConversionHost host;
    host.pMainWnd = &queue_;
    host.pPump = &queue_;
    host.ppRunner = &runner_;
    host.strAppFolder = cleaners_ + "/";
    finder_.SetHost(host);
    // The callback is a plain function with a user pointer, so the fixture comes back through
    // this.
    finder_.SetCallback(
        [](CFileFinder* finder, int code, void* user) {
          auto* self = static_cast<WalkTest*>(user);
          // Every callback must come from this fixture's finder.
          EXPECT_EQ(finder, &self->finder_);
          self->OnEvent(code);
        },
        this);
  }

  void TearDown() override {
    // Owner rights are restored first; otherwise remove_all could not enter folders a test locked.
    Unlock(root_);
    fs::remove_all(root_);
  }

  // Adds owner rights to a folder and to every subfolder below it, without following symbolic
  // links. Error codes keep a failure from throwing during teardown.
  static void Unlock(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      if (e.is_directory(ec) && !e.is_symlink(ec)) Unlock(e.path());
    }
  }

  // Records the event, then runs the test's hook if one is set. FF_SKIPPED carries empty text.
  void OnEvent(int code) {
    std::string text;
    if (code == FF_FOLDER) text = finder_.GetCurrentFolder();
    if (code == FF_FOUND) {
      // The path collected last sits at index GetCount() - 1.
      CPath last = finder_.GetFoundPath(finder_.GetCount() - 1);
      text = last.GetPath();
    }
    events_.push_back({code, text});
    if (onEvent_) onEvent_(code);
  }

  void OnMessage(const platform::Message& msg) {
    if (msg.id == UPM_LINE) {
      // The unique_ptr takes ownership of the heap line in wParam and frees it even if the hook
      // throws.
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(msg.wParam));
      lines_.push_back(*line);
      if (onLine_) onLine_(*line);
    } else if (msg.id == UPM_FINISHED) {
      lines_.push_back("<finished>");
      // Clearing the slot here lets runner_ show whether a cleaner is still registered.
      runner_ = nullptr;
    }
  }

  void Write(const std::string& relative, const std::string& contents = "x") {
    const fs::path path = fs::path(top_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  void Folder(const std::string& relative) { fs::create_directories(fs::path(top_) / relative); }

  // The search folder is given without a separator and the backup folder with one.
  CFinderOptions Options(const std::string& mask, bool recurse) {
    CFinderOptions options;
    options.m_strSearchFolder = top_;
    options.m_strBackupFolder = backup_ + "/";
    options.m_strMask = mask;
    options.m_bRecurse = recurse;
    return options;
  }

  std::vector<std::string> Found() {
    std::vector<std::string> paths;
    for (int i = 0; i < finder_.GetCount(); ++i) paths.push_back(finder_.GetFoundPath(i).GetPath());
    return paths;
  }
  std::vector<std::string> Folders() {
    std::vector<std::string> folders;
    for (const Event& e : events_) {
      if (e.code == FF_FOLDER) folders.push_back(e.text);
    }
    return folders;
  }
  // Lists every entry below backup_, folders and files alike, as sorted relative paths.
  std::vector<std::string> Mirrors() {
    std::vector<std::string> mirrors;
    for (const auto& e : fs::recursive_directory_iterator(backup_)) {
      mirrors.push_back(fs::relative(e.path(), backup_).string());
    }
    std::sort(mirrors.begin(), mirrors.end());
    return mirrors;
  }
  // Returns the position of item, or -1 when it is absent.
  int Index(const std::vector<std::string>& list, const std::string& item) {
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : int(it - list.begin());
  }

  std::string root_, top_, backup_, cleaners_;
  CFileFinder finder_;
  platform::CMessageQueue queue_;
  CProcessRunner* runner_ = nullptr;
  std::vector<Event> events_;
  std::vector<std::string> lines_;
  std::function<void(int)> onEvent_;
  std::function<void(const std::string&)> onLine_;
};

TEST_F(WalkTest, DeepestFoldersFirstEachAfterItsSubfoldersWithMirrors) {
  Write("a.txt");
  Write("mid/b.txt");
  Write("mid/deep/c.txt");
  Write("other/d.txt");
  Folder("mid/empty");
  // Each mirror is there by the time its folder's files are examined.
  std::vector<std::string> missingMirrors;
  // At every FF_FOLDER below the top, the mirror is backup_ plus the folder's part after top_. For
  // top_/mid/deep/ that is backup_/mid/deep/.
  onEvent_ = [&](int code) {
    const std::string folder = finder_.GetCurrentFolder();
    if (code == FF_FOLDER && folder != top_ + "/" &&
        !fs::is_directory(backup_ + folder.substr(top_.size())))
      missingMirrors.push_back(folder);
  };
  CFinderOptions options = Options("*.txt", true);
  EXPECT_EQ(finder_.FindFiles(options), 4);
  EXPECT_TRUE(missingMirrors.empty()) << missingMirrors[0];

  const std::string t = top_ + "/";
  const std::vector<std::string> found = Found();
  ASSERT_EQ(found.size(), 4u);
  // Files of a deeper folder come before those of its parent, and the top folder's own file comes
  // last.
  EXPECT_LT(Index(found, t + "mid/deep/c.txt"), Index(found, t + "mid/b.txt"));
  EXPECT_LT(Index(found, t + "mid/b.txt"), Index(found, t + "a.txt"));
  EXPECT_LT(Index(found, t + "other/d.txt"), Index(found, t + "a.txt"));
  EXPECT_EQ(found.back(), t + "a.txt");

  // One FF_FOLDER per folder, each after those of its subfolders, the top last; each file
  // reported after its own folder's FF_FOLDER and before any other folder's.
  const std::vector<std::string> folders = Folders();
  // Five folders: the top, mid, mid/deep, mid/empty and other. Each is reported once, even when it
  // is empty.
  ASSERT_EQ(folders.size(), 5u);
  EXPECT_LT(Index(folders, t + "mid/deep/"), Index(folders, t + "mid/"));
  EXPECT_LT(Index(folders, t + "mid/empty/"), Index(folders, t + "mid/"));
  EXPECT_EQ(folders.back(), t);
  std::string current;
  for (const Event& e : events_) {
    if (e.code == FF_FOLDER) current = e.text;
    if (e.code == FF_FOUND) {
      // The folder part of each found path, up to and including the last slash, must be the folder
      // reported most recently.
      EXPECT_EQ(e.text.substr(0, e.text.rfind('/') + 1), current) << e.text;
    }
    EXPECT_NE(e.code, FF_SKIPPED);
  }
  // FindFiles writes the separator back into the caller's options.
  EXPECT_EQ(options.m_strSearchFolder, t);

  // Every subfolder is mirrored, the empty one included, but the top folder is not.
  EXPECT_EQ(Mirrors(), (std::vector<std::string>{"mid", "mid/deep", "mid/empty", "other"}));
}

TEST_F(WalkTest, WithoutSubfoldersOnlyTheFolderItself) {
  Write("a.txt");
  Write("mid/b.txt");
  CFinderOptions options = Options("*.txt", false);
  EXPECT_EQ(finder_.FindFiles(options), 1);
  EXPECT_EQ(events_, (std::vector<Event>{{FF_FOLDER, top_ + "/"}, {FF_FOUND, top_ + "/a.txt"}}));
  EXPECT_TRUE(Mirrors().empty());
}

TEST_F(WalkTest, TheGivenFolderGetsItsSeparator) {
  Write("a.txt");
  // With or without a final slash, the folder comes back with exactly one.
  for (const std::string& given : {top_, top_ + "/"}) {
    CFinderOptions options = Options("*.txt", false);
    options.m_strSearchFolder = given;
    finder_.FindFiles(options);
    EXPECT_EQ(options.m_strSearchFolder, top_ + "/");
    EXPECT_EQ(finder_.GetCurrentFolder(), top_ + "/");
  }

  // An empty folder stays empty and stands for the working directory.
  const fs::path cwd = fs::current_path();
  fs::current_path(top_);
  CFinderOptions options = Options("*.txt", false);
  options.m_strSearchFolder.clear();
  // RemoveAll drops the paths from the two walks above, which would otherwise still be counted.
  finder_.RemoveAll();
  EXPECT_EQ(finder_.FindFiles(options), 1);
  fs::current_path(cwd);
  // An empty folder is given no separator, yet the found path is expected to be the full path
  // under top_.
  EXPECT_EQ(options.m_strSearchFolder, "");
  EXPECT_EQ(finder_.GetCurrentFolder(), "");
  EXPECT_EQ(Found(), (std::vector<std::string>{top_ + "/a.txt"}));
}

TEST_F(WalkTest, BackupFoldersAreNeitherWalkedNorMirrored) {
  // A folder whose name contains "back-$$" in exactly that case is skipped, wherever the text
  // falls in the name. The names on the next line differ in case or in the number of dollar signs,
  // so they are walked.
  const std::vector<std::string> skipped = {"back-$$20240131235907", "old-back-$$", "mid/back-$$x",
                                            "\xE5\x86\x99"
                                            "back-$$2"};
  const std::vector<std::string> walked = {"Back-$$1", "back-$1", "mid", "back-$", "BACK-$$"};
  for (const auto& f : skipped) Write(f + "/in.txt");
  for (const auto& f : walked) Write(f + "/in.txt");
  CFinderOptions options = Options("*.txt", true);
  finder_.FindFiles(options);

  const std::vector<std::string> found = Found();
  for (const auto& f : skipped) EXPECT_EQ(Index(found, top_ + "/" + f + "/in.txt"), -1) << f;
  for (const auto& f : walked) EXPECT_NE(Index(found, top_ + "/" + f + "/in.txt"), -1) << f;
  std::vector<std::string> mirrors = walked;
  std::sort(mirrors.begin(), mirrors.end());
  // Only walked folders are mirrored, so mid/back-$$x leaves no mirror below mid.
  EXPECT_EQ(Mirrors(), mirrors);
  for (const auto& f : Folders()) EXPECT_EQ(f.find("back-$$"), std::string::npos) << f;
}

TEST_F(WalkTest, TheTopFolderIsWalkedWhateverItsName) {
  // The top folder's own name contains "back-$$"; the skip applies only to folders met during the
  // walk.
  top_ = root_ + "/site-back-$$1";
  Write("a.txt");
  CFinderOptions options = Options("*.txt", true);
  EXPECT_EQ(finder_.FindFiles(options), 1);
}

TEST_F(WalkTest, MaskOfTwoStarsExaminesEveryEntryButTheDots) {
  Write("a.txt");
  Write("no-extension");
  Folder("sub");
  CFinderOptions options = Options("**", false);
  // Two stars take both files and the folder sub, but neither . nor ..
  EXPECT_EQ(finder_.FindFiles(options), 3);
  std::vector<std::string> found = Found();
  std::sort(found.begin(), found.end());
  // A folder that fits is collected with a separator at its end.
  EXPECT_EQ(found,
            (std::vector<std::string>{top_ + "/a.txt", top_ + "/no-extension", top_ + "/sub/"}));
}

TEST_F(WalkTest, ArchiveFilterSkipsFoldersAndSpecialFiles) {
  Write("a.txt");
  Write("sub.txt/inside.txt");  // a folder whose name fits the mask
  ASSERT_EQ(mkfifo((top_ + "/pipe.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink("sub.txt", (top_ + "/link.txt").c_str()), 0);
  CFinderOptions options = Options("*.txt", false);
  options.m_dwFlags = FIND_ATTRIBUTES;
  options.m_dwAttributes = 0x20;
  EXPECT_EQ(finder_.FindFiles(options), 1);
  EXPECT_EQ(Found(), (std::vector<std::string>{top_ + "/a.txt"}));
  // The folder, the pipe and the link to a folder each raise FF_SKIPPED.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), Event{FF_SKIPPED, ""}), 3);

  // With no bit asked for, nothing passes.
  finder_.RemoveAll();
  // The attribute filter needs at least one matching bit, so a zero mask lets nothing through.
  options.m_dwAttributes = 0;
  EXPECT_EQ(finder_.FindFiles(options), 0);
}

TEST_F(WalkTest, AFolderThatFitsTheMaskIsHandedOnWithASeparator) {
  Folder("pages.html");
  Write("pages.html/index.txt");
  CFinderOptions options = Options("*.html", false);
  options.m_dwFlags = FIND_ATTRIBUTES;
  options.m_dwAttributes = 0x10;
  EXPECT_EQ(finder_.FindFiles(options), 1);
  EXPECT_EQ(Found(), (std::vector<std::string>{top_ + "/pages.html/"}));
  // It went to ConvertFile as an HTML path; a folder cannot be copied, so no cleaner ran
  // over it and nothing went into the backup.
  EXPECT_TRUE(Mirrors().empty());
  EXPECT_EQ(runner_, nullptr);
}

TEST_F(WalkTest, SizeAndTimeFiltersIncludeBothEnds) {
  Write("99.txt", std::string(99, 'x'));
  Write("100.txt", std::string(100, 'x'));
  Write("101.txt", std::string(101, 'x'));
  CFinderOptions options = Options("*.txt", false);
  options.m_dwFlags = FIND_SIZE;
  // Both bounds are 100: the 99- and 101-byte files fall outside and the 100-byte file is inside,
  // so both ends are inclusive.
  options.m_nMinSize = options.m_nMaxSize = 100;
  EXPECT_EQ(finder_.FindFiles(options), 1);
  EXPECT_EQ(Found(), (std::vector<std::string>{top_ + "/100.txt"}));

  auto setTimes = [&](const char* name, int64_t seconds) {
    // Access and modification times get the same value, so either filter sees it.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (top_ + "/" + name).c_str(), times, 0), 0);
  };
  setTimes("99.txt", 999);
  setTimes("100.txt", 1000);
  setTimes("101.txt", 2001);
  Write("2000.txt");
  setTimes("2000.txt", 2000);
  // Bounds of 1000 and 2000 take the files stamped 1000 and 2000 and leave those stamped 999 and
  // 2001.
  for (uint32_t flag : {FIND_MODIFIED, FIND_ACCESSED}) {
    finder_.RemoveAll();
    options = Options("*.txt", false);
    options.m_dwFlags = flag;
    options.m_timeModifiedFrom = options.m_timeAccessedFrom = 1000;
    options.m_timeModifiedTo = options.m_timeAccessedTo = 2000;
    EXPECT_EQ(finder_.FindFiles(options), 2) << flag;
    std::vector<std::string> found = Found();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{top_ + "/100.txt", top_ + "/2000.txt"})) << flag;
  }

  // Every file was created just now: a creation window that ends before now takes none.
  finder_.RemoveAll();
  options = Options("*.txt", false);
  options.m_dwFlags = FIND_CREATED;
  options.m_timeCreatedFrom = 0;
  options.m_timeCreatedTo = 1000;
  // This walk adds nothing, so no RemoveAll is needed before the next one.
  EXPECT_EQ(finder_.FindFiles(options), 0);
  options.m_timeCreatedTo = time(nullptr) + 60;
  // Widening the window to a minute past now takes all four files.
  EXPECT_EQ(finder_.FindFiles(options), 4);
}

TEST_F(WalkTest, TwoWalksWithoutRemoveAllCountBoth) {
  Write("a.txt");
  Write("b.txt");
  CFinderOptions options = Options("*.txt", false);
  EXPECT_EQ(finder_.FindFiles(options), 2);
  // FindFiles returns the running total, not the number found by that walk alone, so the results
  // are 2 and then 4.
  EXPECT_EQ(finder_.FindFiles(options), 4);
  EXPECT_EQ(finder_.GetCount(), 4);
  finder_.RemoveAll();
  EXPECT_EQ(finder_.GetCount(), 0);
  EXPECT_EQ(finder_.FindFiles(options), 2);
}

TEST_F(WalkTest, GetFoundPathOutOfRangeGivesAnEmptyPath) {
  Write("a.txt");
  CFinderOptions options = Options("*.txt", false);
  finder_.FindFiles(options);
  EXPECT_STREQ(finder_.GetFoundPath(0).GetPath(), (top_ + "/a.txt").c_str());
  // Index 1 is one past the last path and -1 is below the first; both give an empty path.
  EXPECT_STREQ(finder_.GetFoundPath(1).GetPath(), "");
  EXPECT_STREQ(finder_.GetFoundPath(-1).GetPath(), "");
}

TEST_F(WalkTest, AStopDuringAFileInASubfolderFinishesThatFileAndUnwinds) {
  Write("a.html");
  Write("mid/b.html");
  Write("mid/deep/c.html");
  Write("mid/deep/d.html");
  Write("mid/deep2/e.html");
  Write("other/f.html");
  // The stop arrives while the cleaner of the first file runs, as a Cancel click would.
  onLine_ = [this](const std::string&) { finder_.StopSearch(); };
  CFinderOptions options = Options("*.html", true);
  // Only the first file is collected; no other file is visited after the stop.
  EXPECT_EQ(finder_.FindFiles(options), 1);

  ASSERT_EQ(finder_.GetCount(), 1);
  const std::string first = Found()[0];
  // The file under way was converted to its end: its cleaner's output and finish arrived.
  EXPECT_EQ(lines_.back(), "<finished>");
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "<finished>"), 1);
  EXPECT_NE(std::find(lines_.begin(), lines_.end(), "[" + first + "]"), lines_.end());

  // After the FF_FOUND of that file, only the FF_FOLDER of each enclosing level.
  auto found = std::find(events_.begin(), events_.end(), Event{FF_FOUND, first});
  ASSERT_NE(found, events_.end());
  std::vector<Event> after(found + 1, events_.end());
  std::vector<Event> expected;
  // Example: for first = top_/mid/deep/c.html, folder starts as top_/mid/deep/. The loop then adds
  // top_/mid/ and top_/ and stops.
  std::string folder = first.substr(0, first.rfind('/') + 1);
  while (folder != top_ + "/") {
    folder = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
    expected.push_back({FF_FOLDER, folder});
  }
  EXPECT_EQ(after, expected);
  // At least one level means the first file lay in a subfolder, so the unwinding was really
  // exercised.
  EXPECT_GE(expected.size(), 1u);
}

TEST_F(WalkTest, AStopRequestedInTheCallbackEndsTheWalk) {
  Write("a.txt");
  Write("b.txt");
  Write("c.txt");
  onEvent_ = [this](int code) {
    if (code == FF_FOUND) finder_.StopSearch();
  };
  CFinderOptions options = Options("*.txt", false);
  EXPECT_EQ(finder_.FindFiles(options), 1);
  // The next walk starts afresh.
  onEvent_ = nullptr;
  finder_.RemoveAll();
  // The stop does not carry over: the next walk finds all three files.
  EXPECT_EQ(finder_.FindFiles(options), 3);
}

TEST_F(WalkTest, AFolderThatCannotBeListedYieldsNothingAndTheWalkGoesOn) {
  Write("a.txt");
  Write("locked/b.txt");
  Write("open/c.txt");
  // mkdtemp makes root_ readable by its owner only. The child, running without root's rights, must
  // still enter root_, top_ and open.
  chmod(root_.c_str(), 0755);
  chmod(top_.c_str(), 0755);
  chmod((top_ + "/open").c_str(), 0755);
  chmod((top_ + "/locked").c_str(), 0);
  // Root reads every folder; the walk then runs in a child that has given up root's rights.
  // It reports what it saw through a pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The walk runs in a child, so the change of user does not touch the test process.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // Exit code 77 tells the parent that the rights could not be dropped, and the parent then
    // skips the test.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    // This finder has no host; only its callback reports, into a string that is sent over the
    // pipe.
    CFileFinder finder;
    std::string report;
    finder.SetCallback(
        [](CFileFinder* f, int code, void* user) {
          auto& r = *static_cast<std::string*>(user);
          if (code == FF_FOLDER) r += "FOLDER " + f->GetCurrentFolder() + "\n";
          if (code == FF_FOUND)
            r += "FOUND " + std::string(f->GetFoundPath(f->GetCount() - 1).GetPath()) + "\n";
        },
        &report);
    CFinderOptions options = Options("*.txt", true);
    finder.FindFiles(options);
    (void)!write(fds[1], report.data(), report.size());
    // _exit ends the child at once, without the exit handlers and static destructors a normal exit
    // would run in this copy of the test process.
    _exit(0);
  }
  // Closing the write end here lets read see the end of the file once the child exits.
  close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root's rights here";
  const std::string t = top_ + "/";
  // The locked folder is still reported as a folder, but nothing inside it is found.
  EXPECT_NE(report.find("FOLDER " + t + "locked/\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("locked/b.txt"), std::string::npos) << report;
  EXPECT_NE(report.find("FOUND " + t + "open/c.txt\n"), std::string::npos) << report;
  EXPECT_NE(report.find("FOUND " + t + "a.txt\n"), std::string::npos) << report;
}

TEST_F(WalkTest, LinksToFoldersAreNotWalked) {
  Write("a.txt");
  Write("sub/b.txt");
  Write("../outside/c.txt");
  // loop points back to top_, and out points to a folder beside top_. Neither link may be entered.
  ASSERT_EQ(symlink("..", (top_ + "/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/outside").c_str(), (top_ + "/out").c_str()), 0);
  CFinderOptions options = Options("*.txt", true);
  EXPECT_EQ(finder_.FindFiles(options), 2);
  std::vector<std::string> found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{top_ + "/a.txt", top_ + "/sub/b.txt"}));
  EXPECT_EQ(Mirrors(), (std::vector<std::string>{"sub"}));
  // Only top_ and sub are reported as folders.
  EXPECT_EQ(Folders().size(), 2u);
}

TEST_F(WalkTest, NamesWithBlanksQuotesLineBreaksAndJapanese) {
  // The names contain a blank, a double quote, an apostrophe, a line break and non-ASCII bytes.
  // Each names a folder and, with " file.txt" added, the file inside it.
  const std::vector<std::string> folders = {"with blank", "quote\"d", "it's", "line\nbreak",
                                            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
  for (const auto& f : folders) Write(f + "/" + f + " file.txt");
  CFinderOptions options = Options("*.txt", true);
  EXPECT_EQ(finder_.FindFiles(options), int(folders.size()));
  std::vector<std::string> found = Found();
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected, mirrors;
  for (const auto& f : folders) {
    expected.push_back(top_ + "/" + f + "/" + f + " file.txt");
    mirrors.push_back(f);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(mirrors.begin(), mirrors.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Mirrors(), mirrors);
}

TEST_F(WalkTest, AFolderThatDoesNotExistIsReportedOnceAndYieldsNothing) {
  top_ = root_ + "/missing";
  CFinderOptions options = Options("*.*", true);
  EXPECT_EQ(finder_.FindFiles(options), 0);
  // A missing top folder still gets its one FF_FOLDER event, with the separator, and nothing else.
  EXPECT_EQ(events_, (std::vector<Event>{{FF_FOLDER, top_ + "/"}}));
}

}  // namespace

#endif  // _WIN32
