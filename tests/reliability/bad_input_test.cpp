// Bad input through darnwick-cli with the real cleaners: odd folder entries, odd name
// pieces, hostile trees. Each: no crash, no file touched outside the chosen tree, a clear
// line at the end (or the usage error), every changed file backed up.
#include <algorithm>
#include <future>

#include "engine/ConversionRun.h"
#include "reliability/reliability.h"

namespace reliability {
namespace {

std::string Converted(int n) {
  return std::to_string(n) + " ファイル変換しました";
}

class BadInputTest : public ReliabilityTest {
 protected:
  // What a run must leave behind, checked on the snapshots of caseRoot.
  struct Case {
    std::string name;
    std::string caseRoot;  // everything the case owns; outside/ in it must stay as it was
    std::string siteRel;   // the chosen tree inside caseRoot
    CliRun run;
    int exitCode;
    std::string lastLine;  // of standard output, or of standard error for a usage error
    std::vector<std::string> mustChange, mustStay;  // relative to caseRoot
    Snapshot before;
    std::future<CliResult> result;
  };

  // Starts every case at once (the runs mostly wait for cleaners), then checks each.
  void RunAll(std::vector<Case>& cases) {
    for (Case& c : cases) {
      WriteFile(c.caseRoot + "/outside/keep.html", kSloppyPage);
      c.before = Take(c.caseRoot);
      c.result = std::async(std::launch::async, RunCli, c.run);
    }
    for (Case& c : cases) {
      SCOPED_TRACE(c.name);
      const CliResult r = c.result.get();
      ASSERT_FALSE(r.timedOut) << r.all();
      EXPECT_EQ(r.exitCode, c.exitCode) << r.all();
      const auto lines = Lines(c.exitCode == 0 ? r.out : r.err);
      ASSERT_FALSE(lines.empty()) << r.all();
      EXPECT_EQ(c.exitCode == 0 ? lines.back() : lines.front(), c.lastLine) << r.all();
      const Snapshot after = Take(c.caseRoot);
      int lost = 0;
      EXPECT_EQ(Join(CheckPromise(c.before, after, c.siteRel, {}, &lost)), "");
      EXPECT_EQ(lost, 0);
      for (const auto& rel : c.mustChange) {
        EXPECT_NE(after.at(rel), c.before.at(rel)) << rel << " was not cleaned";
      }
      for (const auto& rel : c.mustStay) EXPECT_EQ(after.at(rel), c.before.at(rel)) << rel;
    }
  }
};

TEST_F(BadInputTest, FolderEntries) {
  auto make = [&](const std::string& name, const std::string& siteRel) {
    Case c;
    c.name = name;
    c.caseRoot = root_ + "/" + std::to_string(std::hash<std::string>()(name));
    c.siteRel = siteRel;
    fs::create_directories(c.caseRoot);
    return c;
  };
  std::vector<Case> cases;
  auto withPage = [&](Case c, const std::string& arg) {
    WriteFile(c.caseRoot + "/" + c.siteRel + "/page.html", kSloppyPage);
    c.run.args = {arg};
    c.exitCode = 0;
    c.lastLine = Converted(1);
    c.mustChange = {c.siteRel + "/page.html"};
    return c;
  };

  {
    Case c = make("empty", "site");
    WriteFile(c.caseRoot + "/site/page.html", kSloppyPage);
    c.run.args = {""};
    c.exitCode = 2;
    c.lastLine = std::string("darnwick-cli: ") + kFolderNeededText;
    c.mustStay = {"site/page.html"};
    cases.push_back(std::move(c));
  }
  {
    Case c = make("missing", "missing");
    c.run.args = {c.caseRoot + "/missing"};
    c.exitCode = 0;
    c.lastLine = Converted(0);
    cases.push_back(std::move(c));
  }
  {
    Case c = make("a file instead of a folder", "page.html");
    WriteFile(c.caseRoot + "/page.html", kSloppyPage);
    c.run.args = {c.caseRoot + "/page.html"};
    c.exitCode = 0;
    c.lastLine = Converted(0);
    c.mustStay = {"page.html"};
    cases.push_back(std::move(c));
  }
  {
    // Relative to the working directory, which also holds the cleaners' settings.
    Case c = withPage(make("relative", "site"), "site");
    for (const char* f : {"htmltidy.cfg", "ccvformat.tpl"}) {
      fs::copy_file(std::string(DARNWICK_BIN_DIR "/") + f, c.caseRoot + "/" + f);
    }
    c.run.cwd = c.caseRoot;
    cases.push_back(std::move(c));
  }
  {
    Case c = make("trailing separator", "site");
    const std::string arg = c.caseRoot + "/site/";
    cases.push_back(withPage(std::move(c), arg));
  }
  {
    // 4 000 bytes in all, in parts of up to 250 (a name holds 255).
    Case c = make("4000 bytes long", "");
    std::string rel;
    while (c.caseRoot.size() + rel.size() < 4000) {
      const std::size_t room = 4000 - c.caseRoot.size() - rel.size() - 1;
      rel += "/" + std::string(std::min<std::size_t>(250, room), 'd');
    }
    rel.erase(0, 1);
    c.siteRel = rel;
    const std::string arg = c.caseRoot + "/" + rel;
    ASSERT_EQ(arg.size(), 4000u);
    cases.push_back(withPage(std::move(c), arg));
  }
  {
    Case c = make("one name of 4000 bytes", "x");
    c.run.args = {c.caseRoot + "/" + std::string(4000, 'n')};
    c.exitCode = 0;
    c.lastLine = Converted(0);
    cases.push_back(std::move(c));
  }
  {
    // "ソ表" in Shift-JIS: both second bytes are 0x5C, a backslash in ASCII.
    Case c = make("Shift-JIS bytes", "\x83\x5c\x95\x5c");
    const std::string arg = c.caseRoot + "/\x83\x5c\x95\x5c";
    cases.push_back(withPage(std::move(c), arg));
  }
  {
    Case c = make("invalid UTF-8", "\xff\xfe\xc0\x80");
    const std::string arg = c.caseRoot + "/\xff\xfe\xc0\x80";
    cases.push_back(withPage(std::move(c), arg));
  }
  RunAll(cases);
}

TEST_F(BadInputTest, NamePieces) {
  const std::vector<std::string> files = {"a.html", "b.css", "x..y.html", "q\"uote.html",
                                          "sub/c.html"};
  struct Piece {
    std::string piece;
    std::vector<std::string> cleaned;
  } pieces[] = {
      {"*", files},
      {"?", files},
      {"/", {}},
      {"..", {"x..y.html"}},
      {"\"", {"q\"uote.html"}},
      {std::string(300, 'a'), {}},
  };
  std::vector<Case> cases;
  int n = 0;
  for (const Piece& p : pieces) {
    Case c;
    c.name = "name piece " + p.piece.substr(0, 10);
    c.caseRoot = root_ + "/piece" + std::to_string(n++);
    c.siteRel = "site";
    for (const auto& f : files) {
      WriteFile(c.caseRoot + "/site/" + f,
                f.find(".css") != std::string::npos ? kSloppyCss : kSloppyPage);
    }
    c.run.args = {c.caseRoot + "/site", p.piece};
    c.exitCode = 0;
    c.lastLine = Converted(int(p.cleaned.size()));
    for (const auto& f : files) {
      const bool cleaned = std::find(p.cleaned.begin(), p.cleaned.end(), f) != p.cleaned.end();
      (cleaned ? c.mustChange : c.mustStay).push_back("site/" + f);
    }
    cases.push_back(std::move(c));
  }
  RunAll(cases);
}

TEST_F(BadInputTest, HostileTree) {
  std::vector<Case> cases(1);
  Case& c = cases[0];
  c.name = "hostile tree";
  c.caseRoot = root_ + "/hostile";
  c.siteRel = "site";
  const std::string site = c.caseRoot + "/site";
  // Awkward names: each must reach its cleaner as the one file it is.
  const std::vector<std::string> awkward = {
      "new\nline.css",    "-leading.html", "--help.css",           "q'uo\"te.html",
      "back\\slash.html", "sub/ -x.html",  "sub/deeper/$(rm).html"};
  for (const auto& f : awkward) {
    WriteFile(site + "/" + f, f.find(".css") != std::string::npos ? kSloppyCss : kSloppyPage);
    c.mustChange.push_back("site/" + f);
  }
  // Old backup folders at several depths: never entered.
  for (const char* f : {"back-$$20200101000000/page.html", "sub/back-$$/page.css",
                        "sub/deeper/xback-$$y/page.html"}) {
    WriteFile(site + "/" + f, kSloppyPage);
    c.mustStay.push_back(std::string("site/") + f);
  }
  // Link loops, and links out of the chosen tree: never walked.
  WriteFile(c.caseRoot + "/elsewhere/victim.html", kSloppyPage);
  fs::create_directory_symlink(".", site + "/self");
  fs::create_directory_symlink("../..", site + "/sub/up");
  fs::create_directory_symlink("../elsewhere", site + "/out");
  fs::create_directory_symlink("loop-b", site + "/sub/loop-a");
  fs::create_directory_symlink("loop-a", site + "/sub/loop-b");
  c.run.args = {site};
  c.exitCode = 0;
  c.lastLine = Converted(int(awkward.size()));
  RunAll(cases);
}

TEST_F(BadInputTest, TenThousandEmptyFolders) {
  // 100 folders of 99 subfolders each, and one page at the very end.
  std::vector<Case> cases(1);
  Case& c = cases[0];
  c.name = "10 000 empty folders";
  c.caseRoot = root_ + "/many";
  c.siteRel = "site";
  const std::string site = c.caseRoot + "/site";
  fs::create_directories(site);
  for (int i = 0; i < 100; ++i) {
    const std::string f = site + "/f" + std::to_string(i);
    ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
    for (int j = 0; j < 99; ++j) {
      ASSERT_EQ(mkdir((f + "/g" + std::to_string(j)).c_str(), 0755), 0);
    }
  }
  WriteFile(site + "/f99/g98/page.html", kSloppyPage);
  c.mustChange = {"site/f99/g98/page.html"};
  c.run.args = {site};
  c.exitCode = 0;
  c.lastLine = Converted(1);
  RunAll(cases);
}

// HTML Tidy cuts the value of its -o option at a line break: for the page "index\n.html" it
// would write the cleaned page to "index", a file that was never backed up. Such a page is
// listed and counted but left as it was.
TEST_F(BadInputTest, APageNameWithALineBreakNeverMakesTidyWriteAnotherFile) {
  std::vector<Case> cases(1);
  Case& c = cases[0];
  c.name = "line break in a page name";
  c.caseRoot = root_ + "/linebreak";
  c.siteRel = "site";
  WriteFile(c.caseRoot + "/site/index", "data that is no page\n");
  WriteFile(c.caseRoot + "/site/index\n.html", kSloppyPage);
  WriteFile(c.caseRoot + "/site/index\r.html", kSloppyPage);
  c.mustStay = {"site/index", "site/index\n.html", "site/index\r.html"};
  c.run.args = {c.caseRoot + "/site", "html"};
  c.exitCode = 0;
  c.lastLine = Converted(2);
  RunAll(cases);
}

// A link to a file outside the chosen tree would be cleaned through to its target. A link
// is no file of the tree: neither listed, counted nor cleaned.
TEST_F(BadInputTest, ALinkToAFileOutsideTheTreeLeavesItsTargetAlone) {
  std::vector<Case> cases(1);
  Case& c = cases[0];
  c.name = "link to a file outside";
  c.caseRoot = root_ + "/filelink";
  c.siteRel = "site";
  WriteFile(c.caseRoot + "/elsewhere/victim.html", kSloppyPage);
  fs::create_directories(c.caseRoot + "/site");
  fs::create_symlink("../elsewhere/victim.html", c.caseRoot + "/site/linked.html");
  c.run.args = {c.caseRoot + "/site"};
  c.exitCode = 0;
  c.lastLine = Converted(0);
  c.mustStay = {"elsewhere/victim.html"};
  RunAll(cases);
}

}  // namespace
}  // namespace reliability
