// The UI thread's cost of a big run in the real widgets: 100 000 cleaner lines through
// OnLineMessage into the log, and 100 000 rows through AddFileRow into the list, with the
// event loop (painting included) given its turn as a run gives it.
//   QT_QPA_PLATFORM=offscreen build/bench/bench-ui_widgets [lines|rows] [count]
// Reports the time per line and per row, the longest single stall of the UI thread (one
// handler call or one turn of the event loop) and the peak memory of the process.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui/DarnwickDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The UI thread's own CPU time: a stall in wall time that is not in CPU time is the machine
// giving the processor to somebody else.
double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentRssKb() {
  long kb = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
  }
  return kb;
}

struct Stats {
  std::vector<double> us;
  void Add(double v) { us.push_back(v); }
  double Mean() const {
    double sum = 0;
    for (double v : us) sum += v;
    return us.empty() ? 0 : sum / double(us.size());
  }
  // The value that `part` of the samples stay at or below.
  double Quantile(double part) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, size_t(part * double(us.size())))];
  }
};

// Runs step(i) count times; every `every` steps the event loop gets a turn (painting). Both
// the steps and the turns are stalls of the UI thread.
void Measure(const char* what, int count, int every, const std::function<void(int)>& step) {
  const long rssBefore = CurrentRssKb();
  Stats steps, turns;
  const double cpuStart = ThreadCpuUs();
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    step(i);
    steps.Add(Us(Clock::now() - t0));
    if ((i + 1) % every == 0 || i + 1 == count) {
      const auto t1 = Clock::now();
      QCoreApplication::processEvents();
      turns.Add(Us(Clock::now() - t1));
    }
  }
  const double wall = Us(Clock::now() - start);
  const double cpu = ThreadCpuUs() - cpuStart;
  std::printf("%s x %d\n", what, count);
  std::printf("  per item: %.1f us in the handler, %.1f us with painting (UI thread CPU %.1f us)\n",
              steps.Mean(), wall / count, cpu / count);
  std::printf("  handler call: 99%% <= %.2f ms, 99.9%% <= %.2f ms, longest %.1f ms\n",
              steps.Quantile(0.99) / 1000, steps.Quantile(0.999) / 1000, steps.Quantile(1) / 1000);
  const size_t tenth = turns.us.size() / 10;
  Stats first, last;
  for (size_t t = 0; t < tenth; ++t) {
    first.Add(turns.us[t]);
    last.Add(turns.us[turns.us.size() - 1 - t]);
  }
  std::printf(
      "  event-loop turn (every %d): mean %.2f ms (first tenth %.2f, last tenth %.2f), "
      "99.9%% <= %.1f ms, longest %.1f ms\n",
      every, turns.Mean() / 1000, first.Mean() / 1000, last.Mean() / 1000,
      turns.Quantile(0.999) / 1000, turns.Quantile(1) / 1000);
  std::printf("  memory: %+.1f MB for the items; RSS now %.1f MB, peak %.1f MB\n",
              (CurrentRssKb() - rssBefore) / 1024.0, CurrentRssKb() / 1024.0, PeakRssKb() / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string which = argc > 1 ? argv[1] : "both";
  const int count = argc > 2 ? std::atoi(argv[2]) : 100000;

  CProcessRunner* runner = nullptr;
  CDarnwickDlg dlg(&runner);
  dlg.show();
  QCoreApplication::processEvents();
  std::printf("start: RSS %.1f MB\n", CurrentRssKb() / 1024.0);

  if (which == "lines" || which == "both") {
    // Lines as HTML Tidy writes them; the log follows the output at its end.
    Measure("lines", count, 20, [&](int i) {
      auto* line = new std::string("line " + std::to_string(i % 5000 + 1) + " column " +
                                   std::to_string(i % 80 + 1) +
                                   " - Warning: <font> element removed from HTML5");
      dlg.OnLineMessage(reinterpret_cast<platform::WPARAM>(line), 0);
    });
  }

  if (which == "rows" || which == "both") {
    // Real files, as the walk hands them over: 1000 of them in 10 folders, used in turn.
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int f = 0; f < 10; ++f) {
      const QString folder = dir.filePath(QStringLiteral("site/section-%1").arg(f));
      QDir().mkpath(folder);
      for (int n = 0; n < 100; ++n) {
        const QString path = folder + QStringLiteral("/page-%1.html").arg(n);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(100 * n + 17, 'x'));
        paths.push_back(QFile::encodeName(path).toStdString());
      }
    }
    Measure("rows", count, 10,
            [&](int i) { dlg.AddFileRow(paths[size_t(i) % paths.size()].c_str()); });
    // One full repaint of the list scrolled to its end.
    dlg.m_list->scrollToBottom();
    const auto t0 = Clock::now();
    dlg.m_list->viewport()->repaint();
    std::printf("list repaint at the end: %.1f ms\n", Us(Clock::now() - t0) / 1000);
  }
  return 0;
}
