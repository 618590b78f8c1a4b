// What the fault and bad-input tests share: a temporary tree, darnwick-cli run as a real
// child (optionally as an unprivileged user, with a file-size limit, or with its cleaners
// taken from a folder of stand-ins), snapshots of every file, and the promise checked on
// them: each file is as it was or changed with its original in a backup folder, nothing
// outside the chosen tree changed, nothing lost.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"

extern char** environ;

namespace reliability {

namespace fs = std::filesystem;

inline const std::string kCli = DARNWICK_BIN_DIR "/darnwick-cli";
inline const std::string kHelpers = DARNWICK_TEST_HELPERS_DIR;
inline constexpr uid_t kNobody = 65534;
inline const std::string kSloppyPage =
    "<html><head><title>t</title></head><body><p>one<p>two<br><center>x</center></body></html>\n";
inline const std::string kSloppyCss = "p{color:red;margin:0px 1px}\na{color:blue}\n";

using support::Lines;
using support::Read;
using support::WriteFile;

// The names of a folder in the order the file system lists them, as the walk sees them.
inline std::vector<std::string> ListingOrder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.push_back(e->d_name);
      }
    }
    closedir(d);
  }
  return names;
}

struct CliRun {
  std::vector<std::string> args;
  std::string cwd = DARNWICK_BIN_DIR;  // where the cleaners' settings files are
  // Folders put before PATH (stand-in cleaners); with replacePath they are the whole PATH.
  std::vector<std::string> pathDirs;
  bool replacePath = false;
  std::vector<std::string> env;  // NAME=value added to the environment
  bool asNobody = false;         // drop root's rights, so that file modes count
  long fileSizeLimit = 0;        // RLIMIT_FSIZE for the program and its cleaners; 0: none
  std::chrono::seconds deadline{120};
  // Sees standard output as it grows, with the program's pid (it leads its own group).
  std::function<void(const std::string&, pid_t)> onOutput;
};

struct CliResult {
  int exitCode = -1;  // -signal when a signal ended it
  bool timedOut = false;
  std::string out, err;
  std::string all() const { return out + "\n[stderr]\n" + err; }
};

inline bool IsRoot() {
  return geteuid() == 0;
}

inline CliResult RunCli(const CliRun& run) {
  CliResult result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;

  std::vector<std::string> argStore = {kCli};
  argStore.insert(argStore.end(), run.args.begin(), run.args.end());
  std::vector<std::string> envStore;
  std::string path;
  for (const auto& d : run.pathDirs) path += d + ":";
  if (run.replacePath) {
    if (!path.empty()) path.pop_back();
  } else {
    path += std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  }
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) != 0) envStore.push_back(*e);
  }
  envStore.push_back("PATH=" + path);
  envStore.insert(envStore.end(), run.env.begin(), run.env.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(run.cwd.c_str()) != 0) _exit(126);
    if (run.fileSizeLimit > 0) {
      // A write past the limit then fails with EFBIG instead of killing the writer.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{rlim_t(run.fileSizeLimit), rlim_t(run.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (run.asNobody && IsRoot()) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  std::function<bool(const std::string&)> seen;
  if (run.onOutput) {
    seen = [&](const std::string& text) {
      run.onOutput(text, pid);
      return true;
    };
  }
  if (!support::ReadChildOutput(out[0], err[0], run.deadline, result.out, result.err, seen)) {
    result.timedOut = true;
    kill(-pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

// Every regular file under root by its path relative to root, with its contents; a link
// counts by its target, so a changed or followed link shows too.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Take(const std::string& root) {
  Snapshot snap;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(root).string();
    if (it->is_symlink()) {
      snap[rel] = "-> " + fs::read_symlink(p).string();
    } else if (it->is_regular_file()) {
      struct stat st {};
      if (stat(p.c_str(), &st) == 0 && st.st_size > (64 << 20)) {
        snap[rel] = "large file of " + std::to_string(st.st_size) + " bytes";
      } else {
        snap[rel] = Read(p.string());
      }
    }
  }
  return snap;
}

inline bool InNewBackup(const std::string& rel, const std::string& siteRel,
                        const Snapshot& before) {
  // A new backup folder sits in the site's top folder; the walk's own ones begin with back-$$.
  const std::string prefix = siteRel.empty() ? "" : siteRel + "/";
  if (rel.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string inSite = rel.substr(prefix.size());
  const std::string top = inSite.substr(0, inSite.find('/'));
  if (top.find("back-$$") != 0) return false;
  for (const auto& [path, _] : before) {
    if (path.compare(0, prefix.size() + top.size() + 1, prefix + top + "/") == 0) return false;
  }
  return true;
}

// The promise, checked between two snapshots of root taken before and after one or more
// runs on root/siteRel: a changed file inside the site has its original, byte for byte, at
// the same place in one of the site's new backup folders; no file outside the site changed
// or appeared; no file vanished except those named in removed. Returns the problems found.
inline std::vector<std::string> CheckPromise(const Snapshot& before, const Snapshot& after,
                                             const std::string& siteRel,
                                             const std::vector<std::string>& removed = {},
                                             int* filesLost = nullptr) {
  std::vector<std::string> problems;
  std::vector<std::string> newBackups;
  for (const auto& [rel, _] : after) {
    if (!before.count(rel) && InNewBackup(rel, siteRel, before)) {
      const std::string prefix = siteRel.empty() ? "" : siteRel + "/";
      const std::string top = rel.substr(0, rel.find('/', prefix.size()));
      if (newBackups.empty() || newBackups.back() != top) newBackups.push_back(top);
    }
  }
  const std::string sitePrefix = siteRel.empty() ? "" : siteRel + "/";
  int lost = 0;
  for (const auto& [rel, original] : before) {
    const auto it = after.find(rel);
    if (it == after.end()) {
      if (std::find(removed.begin(), removed.end(), rel) == removed.end()) {
        problems.push_back("lost: " + rel);
        ++lost;
      }
      continue;
    }
    if (it->second == original) continue;
    const bool inSite = rel.compare(0, sitePrefix.size(), sitePrefix) == 0;
    if (!inSite) {
      problems.push_back("changed outside the chosen tree: " + rel);
      continue;
    }
    const std::string inner = rel.substr(sitePrefix.size());
    bool backedUp = false;
    for (const auto& b : newBackups) {
      const auto copy = after.find(b + "/" + inner);
      if (copy != after.end() && copy->second == original) backedUp = true;
    }
    if (!backedUp) {
      problems.push_back("changed without its original in a backup: " + rel);
      ++lost;
    }
  }
  for (const auto& [rel, _] : after) {
    if (!before.count(rel) && !InNewBackup(rel, siteRel, before)) {
      problems.push_back("appeared: " + rel);
    }
  }
  if (filesLost) *filesLost = lost;
  return problems;
}

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += "\n  " + i;
  return out;
}

// A temporary folder per test: root_/outside holds files no run may touch; site_ is the
// chosen folder. Given to the unprivileged user when a test runs the program as such.
class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "darnwick-rel-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    site_ = root_ + "/site";
    fs::create_directories(site_);
    WriteFile(root_ + "/outside/keep.html", kSloppyPage);
    WriteFile(root_ + "/outside/keep.css", kSloppyCss);
    // Stand-in cleaners for the tests that need one: tidy and csstidy are the reliability
    // cleaner. Made here, so that every snapshot has them.
    const std::string cleaners = root_ + "/cleaners";
    fs::create_directories(cleaners);
    for (const char* name : {"tidy", "csstidy"}) {
      fs::create_symlink(kHelpers + "/reliability_cleaner", cleaners + "/" + name);
    }
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    // Give back every right a test took away, so that the tree can be removed.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink())
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  // Hands the whole tree to the unprivileged user (only as root).
  void GiveToNobody() {
    if (!IsRoot()) return;
    lchown(root_.c_str(), kNobody, kNobody);
    for (auto& e : fs::recursive_directory_iterator(root_)) {
      lchown(e.path().c_str(), kNobody, kNobody);
    }
  }

  // The folder of stand-in cleaners.
  std::string StandInCleaners() const { return root_ + "/cleaners"; }

  std::string root_, site_;
  std::vector<std::string> mounts_;
};

}  // namespace reliability
