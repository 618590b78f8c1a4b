// What converting one file costs Darnwick itself, beside the cleaner's own time and the
// 300 ms pause after it:
//  1. our CPU time while a cleaner sleeps one second (goal: under 1% of one core);
//  2. the time per file beyond the cleaner's life and the pause (goal: under 3 ms).
// The cleaner is this program started under the name "tidy": it sleeps DARNWICK_SLEEP_MS
// milliseconds, prints nothing, and appends its start and end times to DARNWICK_BENCH_TIMES.
//
// Run: build*/bench/bench-convert_wait [files]   (default 30 files for the second figure)
#include <sys/resource.h>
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

#include "engine/FileFinder.h"
#include "platform/fileops.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "process/Messages.h"
#include "process/ProcessRunner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int FakeCleaner() {
  const long long start = NowNs();
  const char* ms = std::getenv("DARNWICK_SLEEP_MS");
  usleep(useconds_t(ms ? std::atol(ms) : 0) * 1000);
  if (const char* times = std::getenv("DARNWICK_BENCH_TIMES")) {
    std::ofstream(times, std::ios::app) << start << " " << NowNs() << "\n";
  }
  return 0;
}

double CpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);  // every thread of ours, no child
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Sum of the cleaners' lives recorded since the file was emptied, in ms.
double CleanerMs(const fs::path& times) {
  std::ifstream in(times);
  double sum = 0;
  for (long long a, b; in >> a >> b;) sum += double(b - a) / 1e6;
  return sum;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  if (std::strcmp(slash ? slash + 1 : argv[0], "tidy") == 0) return FakeCleaner();
  const int files = argc > 1 ? std::atoi(argv[1]) : 30;

  char tmpl[] = "/tmp/darnwick-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path root = tmpl;
  fs::create_directories(root / "app");
  fs::create_directories(root / "site");
  fs::create_directories(root / "back");
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), root / "app" / "tidy");
  const fs::path times = root / "times";
  setenv("DARNWICK_BENCH_TIMES", times.c_str(), 1);

  CProcessRunner* slot = nullptr;
  platform::CMessageQueue queue([&](const platform::Message& m) {
    if (m.id == UPM_LINE) delete reinterpret_cast<std::string*>(m.wParam);
    if (m.id == UPM_FINISHED) slot = nullptr;
  });
  CConversionHost host;
  host.pMainWnd = &queue;
  host.pPump = &queue;
  host.ppRunner = &slot;
  host.strAppFolder = (root / "app").string() + "/";
  CFileFinder finder;
  finder.SetHost(host);
  const fs::path page = root / "site" / "index.html";
  std::ofstream(page) << "<html><title>t</title><p>bench\n";

  // 1. A cleaner that works for one second.
  setenv("DARNWICK_SLEEP_MS", "1000", 1);
  double cpu0 = CpuMs();
  auto t0 = Clock::now();
  finder.ConvertFile(page.c_str(), (root / "back").c_str());
  double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  double cpuMs = CpuMs() - cpu0;
  std::printf(
      "cleaner sleeping 1 s: file took %.0f ms, Darnwick's CPU %.2f ms = %.3f%% of one core"
      " (goal < 1%%)\n",
      wallMs, cpuMs, 100.0 * cpuMs / wallMs);

  // 2. Cleaners that end at once: what is left beyond their lives and the pause is ours,
  // but for two shares that are not the runner's: the backup copy, written through to the
  // disk before the cleaner may touch the file, and what the system takes to start and end
  // a process (the same program, bare: started, read to its end, reaped). Each file is
  // measured next to its own two shares, and medians are taken, as other work on the
  // machine slows single files now and then.
  setenv("DARNWICK_SLEEP_MS", "0", 1);
  const std::string cleaner = (root / "app" / "tidy").string();
  std::vector<double> beyond, copy, process, own;
  double cpuTotal = 0;
  for (int i = 0; i < files; ++i) {
    fs::remove(times);
    cpu0 = CpuMs();
    long long a = NowNs();
    finder.ConvertFile(page.c_str(), (root / "back").c_str());
    beyond.push_back(double(NowNs() - a) / 1e6 - CleanerMs(times) - 300.0);
    cpuTotal += CpuMs() - cpu0;

    a = NowNs();
    platform::CopyFile(page.string(), (root / "back" / "x").string());
    copy.push_back(double(NowNs() - a) / 1e6);

    fs::remove(times);
    a = NowNs();
    platform::ChildProcess child;
    if (platform::StartChild({cleaner}, child) != 0) return 1;
    char buf[1024];
    int error = 0;
    while (platform::ReadPipe(child.readFd, buf, sizeof buf, error) > 0) {
    }
    platform::ClosePipe(child.readFd);
    platform::ReapChild(child.pid);
    process.push_back(double(NowNs() - a) / 1e6 - CleanerMs(times));
    own.push_back(beyond.back() - copy.back() - process.back());
  }
  std::printf(
      "%d files, medians per file beyond the cleaner's life and the 300 ms pause: %.1f ms\n"
      "  backup copy (written through to disk)      %.1f ms\n"
      "  the system starting and ending the process %.1f ms\n"
      "  Darnwick's own (runner, reader, messages, wait and pause overrun) %.1f ms"
      " (goal < 3 ms)\n"
      "  Darnwick's CPU per file (all of it, copy and process start included) %.2f ms\n",
      files, Median(beyond), Median(copy), Median(process), Median(own), cpuTotal / files);

  fs::remove_all(root);
  return 0;
}
