// darnwick-cli: the conversion run of the window's 変換 button, without a window. The message
// queue here plays the window: it receives the cleaners' lines and finish notices, prints
// them as the log shows them and clears the current-runner slot.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ConversionRun.h"
#include "engine/ConvertFile.h"
#include "engine/FileFinder.h"
#include "platform/fileops.h"
#include "platform/messages.h"
#include "process/Messages.h"
#include "process/ProcessRunner.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // as a shell reports a process ended by SIGINT

constexpr char kUsage[] = "usage: darnwick-cli [--no-subfolders] FOLDER [NAME_PIECE]\n";

constexpr char kHelp[] =
    "Cleans the HTML pages and style sheets of a folder tree, as Darnwick's 変換 button does.\n"
    "\n"
    "Every file in FOLDER (and, unless --no-subfolders, in its subfolders) whose name\n"
    "contains NAME_PIECE (any name when it is left out; letters without regard to case, and\n"
    "* and ? as wildcards) is first copied into a new backup folder, FOLDER/back-$$ followed\n"
    "by the local date and time, and then cleaned in place: HTML Tidy for paths containing\n"
    ".html, .htm, .xhtml or .shtml, CSSTidy for paths containing .css. Other matching files\n"
    "are listed but left alone. Folders whose names contain back-$$ are never entered.\n"
    "\n"
    "tidy and csstidy are taken from the folder of darnwick-cli, else from PATH. They read\n"
    "their settings, htmltidy.cfg and ccvformat.tpl, from the working directory; when it\n"
    "has none, the run takes those beside darnwick-cli and shows FOLDER as an absolute path.\n"
    "\n"
    "Printed as it happens: the folder being examined as \"(count) - folder\", the cleaners'\n"
    "output with two lines of hyphens after each cleaner run, one line per handled file with\n"
    "name, folder, size and last-write time (UTC) separated by tabs, and at the end the\n"
    "number of handled files.\n"
    "\n"
    "Options:\n"
    "  --no-subfolders  examine FOLDER only\n"
    "  --help           show this text\n"
    "  --               end of options (for a FOLDER or NAME_PIECE beginning with -)\n"
    "\n"
    "Ctrl-C stops after the file under way. Exit status: 0 after a run, 130 after a run\n"
    "stopped by Ctrl-C, 2 for wrong arguments or an empty FOLDER.\n";

// Set by the signal handler, read by the run between events: the handler may do nothing
// but this.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  g_interrupted.store(true);
}

// Log lines and rows are pushed out at once, for whoever watches the run through a pipe;
// the folder statuses, thousands in a big tree, go out with them (at once on a terminal).
void PrintLine(const std::string& text, bool flush = true) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  if (flush) std::fflush(stdout);
}

// A log text as the log shows it: each line end (CR LF, CR, LF) becomes one line feed.
void PrintLogText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

struct CliRun {
  CFileFinder finder;
  platform::CMessageQueue queue;
  CProcessRunner* pRunner = nullptr;

  // Ctrl-C reaches the run the way the window's Cancel button does: as a stop request made
  // while messages or events are handled, so the file under way is finished first.
  void CheckInterrupt() {
    if (g_interrupted.load()) finder.StopSearch();
  }

  void OnMessage(const platform::Message& msg) {
    if (msg.id == UPM_LINE) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(msg.wParam));
      if (line) PrintLogText(CompleteLogLine(*line));
    } else if (msg.id == UPM_FINISHED) {
      PrintLogText(kLogSeparatorLine);
      PrintLogText(kLogSeparatorLine);
      pRunner = nullptr;
    }
    CheckInterrupt();
  }
};

void FinderProgressProc(CFileFinder* finder, int code, void* userData) {
  CliRun& run = *static_cast<CliRun*>(userData);
  if (code == FF_FOUND) {
    CPath found = finder->GetFoundPath(finder->GetCount() - 1);
    const CFileRow row = MakeFileRow(found.GetPath());
    PrintLine(row.name + '\t' + row.folder + '\t' + row.size + '\t' + row.date);
  } else if (code == FF_FOLDER) {
    PrintLine(StatusText(finder->GetCount(), finder->GetCurrentFolder().c_str()), false);
  }
  run.queue.DispatchPending();
  run.CheckInterrupt();
}

// The cleaners read their settings from the working directory, and HTML Tidy without them
// garbles Shift-JIS pages. Started where they are not, the run moves to the folder of
// darnwick-cli, where the build puts the shipped ones; the folder entry is made absolute
// first, so that it still names the same folder. Gives the folder to walk.
std::string PrepareWorkingDirectory(const std::string& folder) {
  if (folder.empty() || HasCleanerSettings("")) return folder;
  const std::string own = platform::ExecutableFolder();
  if (HasCleanerSettings(own)) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(folder, ec).string();
    if (!ec && chdir(own.c_str()) == 0) return absolute;
  }
  std::fprintf(stderr,
               "darnwick-cli: htmltidy.cfg and ccvformat.tpl are neither in the working "
               "directory nor beside darnwick-cli; the cleaners use their own defaults\n");
  return folder;
}

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "darnwick-cli: %s\n", problem);
  std::fputs(kUsage, stderr);
  std::fputs("Try darnwick-cli --help for more.\n", stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool subfolders = true;
  bool optionsEnd = false;
  std::string positional[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnd = true;
      } else if (arg == "--help" || arg == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
      } else if (arg == "--no-subfolders") {
        subfolders = false;
      } else {
        return Usage(("unknown option " + std::string(arg)).c_str());
      }
      continue;
    }
    if (count == 2) return Usage("too many arguments");
    positional[count++] = arg;
  }
  if (count == 0) return Usage("FOLDER is missing");

  CliRun run;
  CFinderOptions options;
  const std::string folder = PrepareWorkingDirectory(positional[0]);
  if (!PrepareRun(folder, positional[1], subfolders, options)) {
    std::fprintf(stderr, "darnwick-cli: %s\n", kFolderNeededText);
    return kExitUsage;
  }

#ifdef _WIN32
  // The C runtime turns the console's Ctrl-C into SIGINT. A pipe whose reader went away
  // only fails the write; there is no SIGPIPE.
  signal(SIGINT, OnInterrupt);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A reader that goes away (darnwick-cli ... | head) must not end the run in the middle of
  // a file: the cleaner, left without its reader, could die before writing the file back.
  // The run goes on to its end; what it prints is lost.
  signal(SIGPIPE, SIG_IGN);
#endif

  run.queue.SetHandler([&run](const platform::Message& msg) { run.OnMessage(msg); });
  CConversionHost host;
  host.pMainWnd = &run.queue;
  host.pPump = &run.queue;
  host.ppRunner = &run.pRunner;
  run.finder.SetHost(host);
  run.finder.SetCallback(FinderProgressProc, &run);

  PrintLine(StatusText(0, nullptr));
  run.finder.RemoveAll();
  run.finder.FindFiles(options);
  // Lines and notices still on their way belong to the log too.
  run.queue.DispatchPending();
  PrintLine(StatusText(run.finder.GetCount(), nullptr));
  return g_interrupted.load() ? kExitInterrupted : 0;
}
