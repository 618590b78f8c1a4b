#include "engine/ConvertFile.h"

#include <chrono>
#include <cstdio>

#include "engine/FileFinder.h"
#include "platform/fileops.h"
#include "platform/find.h"
#include "platform/process.h"
#include "platform/text.h"
#include "process/ProcessRunner.h"

namespace {

const char* const kHtmlMarks[] = {".html", ".htm", ".xhtml", ".shtml"};

const char kCssTidyOptions[] =
    " --optimise_shorthands=0 --timestamp=false --allow_html_in_templates=false"
    " --compress_numbers=false --compress_colors=false --compress_font-weight=false"
    " --lowercase_s=false --preserve_css=true --remove_last_;=false --remove_bslash=false"
    " --sort_properties=true --sort_selectors=true --template=ccvformat.tpl ";

#ifdef _WIN32
const char kTidyName[] = "tidy.exe";
const char kCssTidyName[] = "csstidy.exe";
#else
const char kTidyName[] = "tidy";
const char kCssTidyName[] = "csstidy";
#endif

constexpr auto kPauseAfterCleaner = std::chrono::milliseconds(300);

// A cleaner takes an argument that begins with a hyphen for an option, quoted or not.
std::string AsPathArgument(const std::string& path) {
  if (!path.empty() && path[0] == '-') return std::string(".") + platform::kPathSeparator + path;
  return path;
}

void PostLine(platform::CMsgTarget* wnd, const std::string& text) {
  if (!wnd) return;
  auto* line = new std::string(text);
  if (!wnd->PostMessage(UPM_LINE, reinterpret_cast<platform::WPARAM>(line), 0)) delete line;
}

// A file left alone gets its reason in the log, closed like a cleaner's output.
void ReportSkipped(const CConversionHost& host, const std::string& text, int code) {
  PostLine(host.pMainWnd, text);
  if (host.pMainWnd) host.pMainWnd->PostMessage(UPM_FINISHED, platform::WPARAM(code), 0);
  if (host.pPump) host.pPump->DispatchPending();
}

// A name shown in the log on one line.
std::string Printable(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return shown;
}

// HTML Tidy reads such a page as UTF-8 whatever its settings say, and with the raw byte
// handling that keeps Shift-JIS and EUC-JP pages intact it writes the text back garbled.
bool StartsWithUtf8Bom(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[3] = {};
  const bool bom =
      std::fread(head, 1, 3, f) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
  std::fclose(f);
  return bom;
}

// One cleaner run over the file: backup copy, cleaner, wait, pause. True when the cleaner
// was started (whether or not it could run). backedUp: the file's original is already in
// the backup folder; a second copy would put the first cleaner's output in its place.
bool ConvertAs(const CConversionHost& host, bool html, const std::string& path,
               const std::string& shortPath, const std::string& backupFolder, bool& backedUp) {
  // The wait ends on the window's UPM_FINISHED handler: without window, pump and slot a
  // runner could be started but never waited for.
  if (!host.pMainWnd || !host.pPump || !host.ppRunner) return false;

  if (html && path.find_first_of("\r\n") != std::string::npos) {
    // HTML Tidy reads the value of -o only up to a line break: it would write the cleaned
    // page over another file, the one named by the part before the break.
    ReportSkipped(host,
                  Printable(path) +
                      " は名前に改行を含むため、HTML Tidy が別のファイルに書き込むおそれがあり、"
                      "変換しませんでした。",
                  0);
    return false;
  }

  if (html && StartsWithUtf8Bom(path)) {
    ReportSkipped(host,
                  path +
                      " は BOM 付きの UTF-8 のページです。HTML Tidy が日本語の文字を壊すため、"
                      "変換しませんでした。",
                  0);
    return false;
  }

  if (!backedUp) {
    std::string folder, name;
    SplitFolderAndName(path, folder, name);
    std::string destination = backupFolder;
    if (destination.empty() || destination.back() != platform::kPathSeparator) {
      destination += platform::kPathSeparator;
    }
    destination += name;
    if (const int err = platform::CopyFile(path, destination); err != 0) {
      // Without a backup the cleaner would be the only copy's last writer.
      ReportSkipped(host,
                    path + " のバックアップを " + destination +
                        " に作れなかったため、変換しませんでした (" + platform::ErrorText(err) +
                        ")",
                    err);
      return false;
    }
    backedUp = true;
  }

  const std::string appFolder =
      host.strAppFolder.empty() ? platform::ExecutableFolder() : host.strAppFolder;
  const char* cleaner = html ? kTidyName : kCssTidyName;
  std::string program = platform::FindProgram(cleaner, appFolder);
  const bool found = !program.empty();
  if (!found) {
    // Named here, before the start that must fail, so the log says why the file stays as
    // it was.
    PostLine(host.pMainWnd, cleaner + std::string(" が ") + appFolder +
                                " にも PATH のフォルダーにも見つからないか実行できないため、" +
                                path + " は変換できません。");
    program = appFolder;
    if (!program.empty() && program.back() != platform::kPathSeparator) {
      program += platform::kPathSeparator;
    }
    program += cleaner;
  }
  const std::string commandLine =
      html ? TidyCommandLine(program, shortPath) : CssTidyCommandLine(program, shortPath);

  auto* runner = new CProcessRunner(commandLine.c_str(), host.pMainWnd, 0);
  *host.ppRunner = runner;
  const bool started = runner->Start();
  // The UPM_FINISHED handler clears the slot; until then the window keeps working.
  platform::PumpUntil(*host.pPump, [&] { return *host.ppRunner == nullptr; });
  if (started) {
    delete runner;
  } else if (found) {
    PostLine(host.pMainWnd, program + " を起動できなかったため、" + path + " は変換していません。");
  }
  platform::PumpFor(*host.pPump, kPauseAfterCleaner);
  return true;
}

}  // namespace

bool IsHtmlPath(std::string_view path, unsigned codePage) {
  for (const char* mark : kHtmlMarks) {
    if (platform::FindText(codePage, path, mark) != platform::kNotFound) return true;
  }
  return false;
}

bool IsCssPath(std::string_view path, unsigned codePage) {
  const std::size_t pos = platform::FindText(codePage, path, ".css");
  return pos != platform::kNotFound && pos > 0;
}

void SplitFolderAndName(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t sep =
      platform::FindLastOf(0, path, std::string_view(&platform::kPathSeparator, 1));
  if (sep != platform::kNotFound && sep >= 1) {
    folder = path.substr(0, sep + 1);
    name = path.substr(sep + 1);
  } else {
    folder = path.substr(0, 1);
    name = path.size() > 1 ? path.substr(1) : std::string();
  }
}

std::string TidyCommandLine(const std::string& program, const std::string& path) {
  const std::string arg = platform::QuoteArgument(AsPathArgument(path));
  return platform::QuoteProgram(program) + " -q -config htmltidy.cfg -o " + arg + " " + arg;
}

std::string CssTidyCommandLine(const std::string& program, const std::string& path) {
  const std::string arg = platform::QuoteArgument(AsPathArgument(path));
  return platform::QuoteProgram(program) + " " + arg + kCssTidyOptions + arg;
}

bool HasCleanerSettings(const std::string& folder) {
  for (const char* name : {"htmltidy.cfg", "ccvformat.tpl"}) {
    std::FILE* f = std::fopen((folder + name).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
  }
  return true;
}

bool CFileFinder::ConvertFile(const char* path, const char* backupFolder) {
  const std::string strPath = path ? path : "";
  const std::string strBackup = backupFolder ? backupFolder : "";
  const std::string shortPath = platform::ShortPath(strPath);
  const bool html = IsHtmlPath(strPath);
  const bool css = IsCssPath(strPath);
  bool ran = false;
  bool backedUp = false;
  if (html) ran = ConvertAs(m_host, true, strPath, shortPath, strBackup, backedUp) || ran;
  if (css) ran = ConvertAs(m_host, false, strPath, shortPath, strBackup, backedUp) || ran;
  return ran;
}
