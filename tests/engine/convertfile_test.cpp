// POSIX only (the real cleaners, symbolic links as stand-ins, POSIX paths).
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConvertFile.h"
#include "engine/FileFinder.h"
#include "platform/messages.h"
#include "process/Messages.h"
#include "process/ProcessRunner.h"

namespace fs = std::filesystem;
using platform::Message;

namespace {

// The folder of the helper programs, given by the build as a macro.
const std::string kHelpers = DARNWICK_TEST_HELPERS_DIR;
// Each finished cleaner run appends this line twice, and Blocks splits the log on that pair.
const char kSeparator[] = "---------------\n";

// Reads the whole file in binary, so encodings and line ends compare byte for byte. A missing file
// yields an empty string.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates any missing parent folders first, so a path such as "old.htm/notes.txt" can be written
// directly.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A conversion as the window runs it: messages on a queue whose handler stands in for the
// window's (lines into the log, two separators and a cleared slot on UPM_FINISHED).
class ConvertFileTest : public testing::Test {
 protected:
  // The site and backup folders are siblings under one temporary root, which TearDown removes.
  void SetUp() override {
    char tmpl[] = "/tmp/darnwick-convert-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    m_site = m_root / "site";
    m_backup = m_root / "back-$$1";
    fs::create_directories(m_site);
    fs::create_directories(m_backup);
    // Every message goes through Handle until a test installs its own handler.
    m_queue.SetHandler([this](const Message& m) { Handle(m); });
    UseCleanersFrom("");
  }
  void TearDown() override { fs::remove_all(m_root); }

  void Handle(const Message& m) {
    if (m.id == UPM_LINE) {
      // The line travels as a heap string in wParam; the handler owns it and frees it after
      // appending it.
      auto* line = reinterpret_cast<std::string*>(m.wParam);
      m_log += *line + "\n";
      delete line;
    } else if (m.id == UPM_FINISHED) {
      m_log += kSeparator;
      m_log += kSeparator;
      // Clears the runner slot as the window does; tests check that it is null afterwards.
      m_pRunner = nullptr;
    } else if (m.id == kPing) {
      // Counts each ping by whether a cleaner was still registered when the ping was delivered.
      m_pingsDuringWait += m_pRunner != nullptr;
      m_pingsAfterWait += m_pRunner == nullptr;
    }
  }

  // Empty: the real cleaners (beside the test program, else on PATH).
  void UseCleanersFrom(const fs::path& folder) {
    // One queue serves both as the window that receives messages and as the pump that delivers
    // them.
    CConversionHost host;
    host.pMainWnd = &m_queue;
    host.pPump = &m_queue;
    // Points the host at m_pRunner, which Handle clears on UPM_FINISHED.
    host.ppRunner = &m_pRunner;
    // A non-empty folder gets a closing slash, so a program name can be appended directly.
    host.strAppFolder = folder.empty() ? std::string() : folder.string() + "/";
    m_finder.SetHost(host);
  }

  // A folder whose tidy and csstidy are the given helper program.
  fs::path FakeCleaners(const std::string& helper) {
    // The blank in this folder name means the cleaner path must be quoted on the command line.
    fs::path folder = m_root / "app folder";  // the program path needs its quotes
    fs::create_directories(folder);
    for (const char* name : {"tidy", "csstidy"}) {
      // Both names link to the same helper. The expected logs below show the called name as the
      // first line of each block.
      fs::create_symlink(kHelpers + "/" + helper, folder / name);
    }
    return folder;
  }

  bool Convert(const fs::path& file) {
    // The backup folder is passed without a closing slash.
    return m_finder.ConvertFile(file.c_str(), m_backup.c_str());
  }

  // The lines of the log between separators, one entry per cleaner run.
  std::vector<std::string> Blocks() const {
    std::vector<std::string> blocks;
    std::string rest = m_log;
    const std::string twice = std::string(kSeparator) + kSeparator;
    // For a log of "tidy\n[-q]\n" followed by two separators, the loop yields the single block
    // "tidy\n[-q]\n" and leaves rest empty.
    for (std::size_t at; (at = rest.find(twice)) != std::string::npos;) {
      blocks.push_back(rest.substr(0, at));
      rest.erase(0, at + twice.size());
    }
    // Anything left after the last pair means a run's output was not closed by UPM_FINISHED.
    EXPECT_EQ(rest, "") << "log does not end with two separators";
    return blocks;
  }

  // A message id of the test's own, used to observe when the queue delivers messages relative to
  // the cleaner's run.
  static inline const unsigned kPing = platform::RegisterWindowMessage("darnwick-test-ping");
  fs::path m_root, m_site, m_backup;
  platform::CMessageQueue m_queue;
  CProcessRunner* m_pRunner = nullptr;
  CFileFinder m_finder;
  std::string m_log;
  int m_pingsDuringWait = 0;
  int m_pingsAfterWait = 0;
};

// The runs of bytes above 127, in order: the Japanese text of a page in any of its encodings.
std::vector<std::string> HighByteRuns(const std::string& bytes) {
  std::vector<std::string> runs;
  std::string run;
  for (char c : bytes) {
    // The cast to unsigned char makes the comparison work whether char is signed or not.
    if (static_cast<unsigned char>(c) >= 0x80) {
      run += c;
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  // A run that reaches the end of the input is added here.
  if (!run.empty()) runs.push_back(run);
  return runs;
}

}  // namespace

TEST_F(ConvertFileTest, RealTidyCleansAPageAfterCopyingItIntoTheBackup) {
  const std::string page = "<html><title>t</title><p>one<p>two\n";
  WriteBytes(m_site / "index.html", page);
  // An older backup of the same name already exists, so the check below shows that it is
  // overwritten with the current page.
  WriteBytes(m_backup / "index.html", "an older backup");

  EXPECT_TRUE(Convert(m_site / "index.html"));

  EXPECT_EQ(ReadBytes(m_backup / "index.html"), page);
  const std::string cleaned = ReadBytes(m_site / "index.html");
  EXPECT_NE(cleaned.find("<!DOCTYPE html>"), std::string::npos) << cleaned;
  EXPECT_NE(cleaned.find("<p>one</p>"), std::string::npos) << cleaned;
  // The cleaned page must contain no generator line.
  EXPECT_EQ(cleaned.find("generator"), std::string::npos) << cleaned;
  ASSERT_EQ(Blocks().size(), 1u) << m_log;
  EXPECT_NE(m_log.find("Warning: missing <!DOCTYPE> declaration"), std::string::npos) << m_log;
  // The runner slot is empty again once the finish message has been handled.
  EXPECT_EQ(m_pRunner, nullptr);
}

// A path of both kinds gets both cleaners, HTML Tidy first; the backup keeps the original,
// not what HTML Tidy made of it.
TEST_F(ConvertFileTest, AFileOfBothKindsKeepsItsOriginalInTheBackup) {
  const std::string page = "<html><title>t</title><p>one<p>two\n";
  WriteBytes(m_site / "page.css.html", page);

  EXPECT_TRUE(Convert(m_site / "page.css.html"));

  // There are two blocks, one per cleaner run, because the path contains both ".css" and ".html".
  ASSERT_EQ(Blocks().size(), 2u) << m_log;
  EXPECT_EQ(ReadBytes(m_backup / "page.css.html"), page);
  EXPECT_NE(ReadBytes(m_site / "page.css.html"), page);
}

TEST_F(ConvertFileTest, RealCssTidyRewritesAStyleSheetByTheShippedTemplate) {
  const std::string css = "a{color:#FF0000;font-family:\"ＭＳ ゴシック\"}\n";
  WriteBytes(m_site / "style.css", css);

  EXPECT_TRUE(Convert(m_site / "style.css"));

  EXPECT_EQ(ReadBytes(m_backup / "style.css"), css);
  // Expected output: one tab-indented property per line and a semicolon after the last property,
  // with no final newline. The colour keeps its case and the full-width font name is kept as it
  // was.
  EXPECT_EQ(ReadBytes(m_site / "style.css"),
            "a {\n\tcolor:#FF0000;\n\tfont-family:\"ＭＳ ゴシック\";\n}");
  ASSERT_EQ(Blocks().size(), 1u) << m_log;
  EXPECT_NE(m_log.find("Selectors: 1 | Properties: 2"), std::string::npos) << m_log;
}

TEST_F(ConvertFileTest, JapanesePagesKeepTheirTextByteForByte) {
  const std::string text = "<p>日本語の表示ソフト「能力」<img src=\"a.png\" alt=\"予定表\">\n";
  struct Case {
    const char* name;
    const char* charset;
    std::string bytes;  // the page's Japanese text in its encoding
  } cases[] = {
      // 表, ソ and 能 end with the trail byte 0x5C in Shift-JIS.
      {"sjis.html", "Shift_JIS",
       "<p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\x5c\x8e\xa6\x83\x5c\x83\x74\x83\x67\x81\x75\x94"
       "\x5c\x97\xcd\x81\x76<img src=\"a.png\" alt=\"\x97\x5c\x92\xe8\x95\x5c\">\n"},
      {"eucjp.html", "EUC-JP",
       "<p>\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xc9\xbd\xbc\xa8\xa5\xbd\xa5\xd5\xa5\xc8\xa1\xd6\xc7"
       "\xbd\xce\xcf\xa1\xd7<img src=\"a.png\" alt=\"\xcd\xbd\xc4\xea\xc9\xbd\">\n"},
      {"utf8.html", "UTF-8", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = std::string("<html><head><meta charset=\"") + c.charset +
                             "\"><title>t</title></head><body>\n" + c.bytes;
    WriteBytes(m_site / c.name, page);
    EXPECT_TRUE(Convert(m_site / c.name));
    const std::string cleaned = ReadBytes(m_site / c.name);
    // The closing tag shows that tidy rewrote the page, so an unchanged file could not pass by
    // accident.
    EXPECT_NE(cleaned.find("</p>"), std::string::npos) << cleaned;  // tidy did clean it
    // Only bytes at 0x80 and above are compared. Markup that tidy adds or changes therefore does
    // not matter, but any altered Japanese byte does.
    EXPECT_EQ(HighByteRuns(cleaned), HighByteRuns(page));
    EXPECT_EQ(ReadBytes(m_backup / c.name), page);
  }
}

TEST_F(ConvertFileTest, Utf8PageWithByteOrderMarkIsLeftAsItWasAndTheLogSaysWhy) {
  const std::string page = "\xEF\xBB\xBF<html><title>日本語</title><p>表示ソフト\n";
  WriteBytes(m_site / "bom.html", page);

  // A page that starts with a UTF-8 byte order mark is refused: the call returns false, the file
  // is untouched and no backup is made.
  EXPECT_FALSE(Convert(m_site / "bom.html"));

  EXPECT_EQ(ReadBytes(m_site / "bom.html"), page);
  EXPECT_FALSE(fs::exists(m_backup / "bom.html"));
  // The refusal still ends with the two separators, forming one block.
  ASSERT_EQ(Blocks().size(), 1u) << m_log;
  EXPECT_NE(m_log.find((m_site / "bom.html").string() + " は BOM 付きの UTF-8"), std::string::npos)
      << m_log;
}

TEST_F(ConvertFileTest, FileWhoseBackupFailsIsNotCleaned) {
  const std::string page = "<html><title>t</title><p>one\n";
  WriteBytes(m_site / "index.html", page);
  // Without the backup folder no copy can be made, so the page must not be cleaned.
  fs::remove_all(m_backup);

  EXPECT_FALSE(Convert(m_site / "index.html"));

  EXPECT_EQ(ReadBytes(m_site / "index.html"), page);
  ASSERT_EQ(Blocks().size(), 1u) << m_log;
  EXPECT_NE(m_log.find((m_site / "index.html").string() + " のバックアップを"), std::string::npos)
      << m_log;
  EXPECT_NE(m_log.find("変換しませんでした"), std::string::npos) << m_log;
  EXPECT_EQ(m_pRunner, nullptr);
}

TEST_F(ConvertFileTest, KindIsDecidedOnTheWholePathWithExactCase) {
  // The helper prints its name and then each argument, so the first line of every block names the
  // cleaner that ran.
  UseCleanersFrom(FakeCleaners("argecho"));
  struct Case {
    const char* path;
    std::vector<std::string> cleaners;  // in the order they ran
  } cases[] = {
      {"index.html", {"tidy"}},
      {"page.htm", {"tidy"}},
      {"page.shtml", {"tidy"}},
      {"page.xhtml", {"tidy"}},
      {"style.css", {"csstidy"}},
      {"INDEX.HTML", {}},
      {"STYLE.CSS", {}},
      {"notes.txt", {}},
      {"page.html.orig", {"tidy"}},
      {"old.htm/notes.txt", {"tidy"}},
      {"x.html/site.css", {"tidy", "csstidy"}},
  };
  // Only lower-case extensions count. A ".html" or ".htm" anywhere in the path, even in a folder
  // name or before another suffix, makes the file a page, and one path can be both kinds, with
  // tidy running first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    m_log.clear();
    const fs::path file = m_site / c.path;
    WriteBytes(file, "x");
    // Removes any backup an earlier case left under the same file name, so the existence check
    // tests this case alone.
    fs::remove(m_backup / file.filename());

    // Convert returns true exactly when some cleaner ran.
    EXPECT_EQ(Convert(file), !c.cleaners.empty());

    std::vector<std::string> ran;
    for (const std::string& block : Blocks()) ran.push_back(block.substr(0, block.find('\n')));
    EXPECT_EQ(ran, c.cleaners);
    EXPECT_EQ(fs::exists(m_backup / file.filename()), !c.cleaners.empty());
  }
  // A name that is only the extension is not a style sheet.
  EXPECT_FALSE(IsCssPath(".css"));
  EXPECT_TRUE(IsCssPath("a.css"));
}

TEST_F(ConvertFileTest, CleanersGetEachPathAsExactlyOneArgument) {
  UseCleanersFrom(FakeCleaners("argecho"));
  // The names hold blanks, quotes, leading hyphens, an option-like equals sign, backslashes and
  // Japanese. Each must arrive as one whole argument.
  for (const char* name : {"a b.html", "say \"hi\".html", "-o evil.html", "--config=x.html",
                           "back\\slash\\.html", "日本語 ページ.html", "-x.css"}) {
    SCOPED_TRACE(name);
    m_log.clear();
    const fs::path file = m_site / name;
    WriteBytes(file, "x");
    EXPECT_TRUE(Convert(file));
    // Brackets around every argument make a split or merged argument visible.
    const std::string p = "[" + file.string() + "]\n";
    // csstidy gets the path, its fixed options, then the path again. tidy gets -q, its config, and
    // -o with the path, then the path again.
    const std::string expected =
        file.extension() == ".css"
            ? "csstidy\n" + p +
                  "[--optimise_shorthands=0]\n[--timestamp=false]\n"
                  "[--allow_html_in_templates=false]\n[--compress_numbers=false]\n"
                  "[--compress_colors=false]\n[--compress_font-weight=false]\n"
                  "[--lowercase_s=false]\n[--preserve_css=true]\n[--remove_last_;=false]\n"
                  "[--remove_bslash=false]\n[--sort_properties=true]\n"
                  "[--sort_selectors=true]\n[--template=ccvformat.tpl]\n" +
                  p
            : "tidy\n[-q]\n[-config]\n[htmltidy.cfg]\n[-o]\n" + p + p;
    EXPECT_EQ(m_log, expected + kSeparator + kSeparator);
  }
}

TEST_F(ConvertFileTest, RealCleanersHandleAwkwardNames) {
  const std::vector<std::string> names = {"a b.html",           "say \"hi\".html", "-o evil.html",
                                          "日本語 ページ.html", "a b.css",         "-x.css"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // These small inputs are sure to be changed by each cleaner, so the inequality below shows
    // that the cleaner really ran.
    const std::string original =
        name.ends_with(".css") ? "a{color:red}\n" : "<html><title>t</title><p>one\n";
    WriteBytes(m_site / name, original);
    EXPECT_TRUE(Convert(m_site / name));
    EXPECT_EQ(ReadBytes(m_backup / name), original);
    EXPECT_NE(ReadBytes(m_site / name), original);
  }
  // Nothing was written anywhere else (no "evil.html", no stray output file).
  std::vector<std::string> present;
  // Only the files written above may be in the site folder; an argument misread as an option would
  // leave another file here.
  for (const auto& e : fs::directory_iterator(m_site)) present.push_back(e.path().filename());
  std::sort(present.begin(), present.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(present, expected);
}

// A cleaner that is not there, or is there but cannot be started: the file is backed up
// and left as it was, the log says why, and the run goes on as after any cleaner.
TEST_F(ConvertFileTest, CleanerThatCannotStartIsNamedAndTheRunGoesOn) {
  // The two cases are a folder with no tidy at all and a folder whose tidy is executable but is
  // neither a program nor a script.
  const fs::path empty = m_root / "no-cleaners";
  const fs::path broken = m_root / "broken-cleaners";
  fs::create_directories(empty);
  fs::create_directories(broken);
  WriteBytes(broken / "tidy", "neither a program nor a script\n");
  fs::permissions(broken / "tidy", fs::perms::owner_all);
  const struct {
    fs::path folder;
    std::string named;  // in the log line before the separators
  } cases[] = {{empty, "tidy が " + empty.string()}, {broken, (broken / "tidy").string()}};

  // getenv may return null; an unset PATH is saved as empty.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // With PATH pointing at the empty folder, no tidy can be found through the search path either.
  setenv("PATH", empty.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    UseCleanersFrom(c.folder);
    m_log.clear();
    const std::string page = "<p>x\n";
    WriteBytes(m_site / "index.html", page);

    const auto start = std::chrono::steady_clock::now();
    const bool result = Convert(m_site / "index.html");
    const auto took = std::chrono::steady_clock::now() - start;

    // The conversion still returns true. The backup is made, the file is unchanged, and the log
    // names the cleaner and the file.
    EXPECT_TRUE(result);
    EXPECT_NE(m_log.find(c.named), std::string::npos) << m_log;
    EXPECT_NE(m_log.find((m_site / "index.html").string()), std::string::npos) << m_log;
    EXPECT_NE(m_log.find(std::string(kSeparator) + kSeparator), std::string::npos) << m_log;
    EXPECT_EQ(ReadBytes(m_site / "index.html"), page);
    EXPECT_EQ(ReadBytes(m_backup / "index.html"), page);
    EXPECT_EQ(m_pRunner, nullptr);
    // The failed start must take at least 300 ms.
    EXPECT_GE(took, std::chrono::milliseconds(300));
  }
  setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(ConvertFileTest, WaitAndPauseKeepDeliveringMessages) {
  UseCleanersFrom(FakeCleaners("sleeper"));
  // The helper sleeps this many milliseconds, so the cleaner is still running when the 50 ms ping
  // arrives.
  setenv("DARNWICK_SLEEP_MS", "200", 1);
  WriteBytes(m_site / "index.html", "x");
  // One message arrives while the cleaner works; the finish handler posts another, which
  // must be delivered during the pause.
  m_queue.SetHandler([this](const Message& m) {
    Handle(m);
    // This ping is posted while UPM_FINISHED is being handled, so it is delivered with the runner
    // slot already cleared.
    if (m.id == UPM_FINISHED) m_queue.PostMessage(kPing, 0, 0);
  });
  // Posting from another thread after 50 ms puts a ping on the queue while the 200 ms cleaner
  // runs.
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_queue.PostMessage(kPing, 0, 0);
  });

  EXPECT_TRUE(Convert(m_site / "index.html"));
  poster.join();

  // Expects one ping during the wait, one after it, and nothing left queued. This shows Convert
  // kept pumping messages until both pings were delivered.
  EXPECT_EQ(m_pingsDuringWait, 1);
  EXPECT_EQ(m_pingsAfterWait, 1);
  EXPECT_EQ(m_queue.PendingCount(), 0u);
}

TEST(CleanerCommandLines, QuoteTheProgramWithBlanksAndKeepHyphenPathsFromBeingOptions) {
  // A path with a blank is quoted as well. The path appears once after -o and once as the input.
  EXPECT_EQ(TidyCommandLine("/opt/my apps/tidy", "/web/a.html"),
            "\"/opt/my apps/tidy\" -q -config htmltidy.cfg -o \"/web/a.html\" \"/web/a.html\"");
  // A relative path that begins with a hyphen would be read as an option.
  EXPECT_EQ(TidyCommandLine("/usr/bin/tidy", "-o.html"),
            "/usr/bin/tidy -q -config htmltidy.cfg -o \"./-o.html\" \"./-o.html\"");
  // The middle of the csstidy line is the fixed option list checked in the argument test above.
  const std::string css = CssTidyCommandLine("/usr/bin/csstidy", "-x.css");
  EXPECT_TRUE(css.starts_with("/usr/bin/csstidy \"./-x.css\" --optimise_shorthands=0 ")) << css;
  EXPECT_TRUE(css.ends_with(" --template=ccvformat.tpl \"./-x.css\"")) << css;
}

#endif  // _WIN32
