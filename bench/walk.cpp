// The walk's cost against find(1): a tree of 100 000 files in 5 000 folders, walked by
// darnwick-cli with a name piece that fits no file (so the cost is the walk itself and the
// 5 000 mirror folders it makes) and by `find TREE -name '*piece*'`, turn about, in the same
// run. Prints the median times and their ratio (goal: under 1.5).
//
//   bench-walk [--rounds N] [--tree FOLDER]
//
// The tree is made in a temporary folder (or FOLDER, which must not exist) and removed at
// the end; the backup folder of each darnwick-cli run is removed before the next round.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubfoldersEach = 99;  // 50 + 50 * 99 = 5 000 folders
constexpr int kFilesPerFolder = 20;  // 100 000 files
constexpr char kPiece[] = "zqxj";    // in no name of the tree

void MakeFiles(const fs::path& folder) {
  static const char* kinds[] = {".html", ".css", ".txt", ".png", ".htm"};
  for (int i = 0; i < kFilesPerFolder; ++i) {
    std::ofstream(folder / ("file" + std::to_string(i) + kinds[i % 5])) << "x";
  }
}

void MakeTree(const fs::path& top) {
  fs::create_directories(top);
  for (int t = 0; t < kTopFolders; ++t) {
    const fs::path a = top / ("section " + std::to_string(t));
    fs::create_directory(a);
    MakeFiles(a);
    for (int s = 0; s < kSubfoldersEach; ++s) {
      const fs::path b = a / ("part" + std::to_string(s));
      fs::create_directory(b);
      MakeFiles(b);
    }
  }
}

// Runs a program with its output thrown away; the wall time in seconds.
double Run(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path old = fs::current_path();
  fs::current_path(cwd);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return seconds;
}

// Removes the backup folders a run left in the top folder; returns how many folders the
// last one held.
std::size_t RemoveBackups(const fs::path& top) {
  std::size_t mirrors = 0;
  for (const auto& e : fs::directory_iterator(top)) {
    if (e.path().filename().string().find("back-$$") == std::string::npos) continue;
    mirrors = 0;
    for (const auto& m : fs::recursive_directory_iterator(e.path())) {
      if (m.is_directory()) ++mirrors;
    }
    fs::remove_all(e.path());
  }
  return mirrors;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string treeArg;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--tree") && i + 1 < argc) {
      treeArg = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench-walk [--rounds N] [--tree FOLDER]\n");
      return 2;
    }
  }
  const fs::path binDir = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
  const std::string cli = (binDir / "darnwick-cli").string();
  if (!fs::exists(cli)) {
    std::fprintf(stderr, "no darnwick-cli at %s\n", cli.c_str());
    return 1;
  }

  fs::path root;
  if (treeArg.empty()) {
    std::string pattern = (fs::temp_directory_path() / "bench-walk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    root = pattern;
  } else {
    root = treeArg;
  }
  const fs::path top = root / "tree";
  std::printf("making %d files in %d folders under %s\n",
              kTopFolders * (1 + kSubfoldersEach) * kFilesPerFolder,
              kTopFolders * (1 + kSubfoldersEach), top.c_str());
  MakeTree(top);

  const std::vector<std::string> findArgs = {"find", top.string(), "-name",
                                             std::string("*") + kPiece + "*"};
  const std::vector<std::string> cliArgs = {cli, top.string(), kPiece};
  // One of each first, so that both find the tree in the cache.
  Run(findArgs, binDir.string());
  Run(cliArgs, binDir.string());
  const std::size_t mirrors = RemoveBackups(top);

  std::vector<double> findTimes, cliTimes;
  for (int r = 0; r < rounds; ++r) {
    findTimes.push_back(Run(findArgs, binDir.string()));
    cliTimes.push_back(Run(cliArgs, binDir.string()));
    RemoveBackups(top);
  }
  const double findTime = Median(findTimes), cliTime = Median(cliTimes);
  std::printf("mirror folders made per run: %zu\n", mirrors);
  std::printf("find:         %.3f s (median of %d)\n", findTime, rounds);
  std::printf("darnwick-cli: %.3f s (median of %d)\n", cliTime, rounds);
  std::printf("ratio darnwick-cli / find: %.2f (goal < 1.5)\n", cliTime / findTime);

  fs::remove_all(root);
  return 0;
}
