// Faults of the files and the disk, with darnwick-cli and the real cleaners (or a stand-in
// where the fault must strike in the middle of a run). As root the program runs as an
// unprivileged user, so that a file's mode means what it means to a user.
#include <sys/statvfs.h>

#include <algorithm>

#include "reliability/reliability.h"

namespace reliability {
namespace {

class FileFaultsTest : public ReliabilityTest {
 protected:
  CliResult Run(const std::string& folder, const std::string& piece = "") {
    CliRun run;
    run.args = {folder};
    if (!piece.empty()) run.args.push_back(piece);
    run.asNobody = true;
    return RunCli(run);
  }

  std::vector<std::string> Backups(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename();
      if (name.find("back-$$") == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(FileFaultsTest, AChosenFolderThatCannotHoldTheBackupLeavesEveryFileAsItWas) {
  WriteFile(site_ + "/a.html", kSloppyPage);
  WriteFile(site_ + "/sub/b.css", kSloppyCss);
  GiveToNobody();
  fs::permissions(site_, fs::perms(0555));
  const Snapshot before = Take(root_);

  const CliResult r = Run(site_);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.all();
  EXPECT_EQ(Join(CheckPromise(before, Take(root_), "site")), "");
  EXPECT_TRUE(Backups(site_).empty());
  // Each file's log line says that it was left alone for want of a backup.
  for (const char* name : {"/a.html のバックアップを", "/sub/b.css のバックアップを"}) {
    EXPECT_NE(r.out.find(site_ + name), std::string::npos) << r.out;
  }
}

TEST_F(FileFaultsTest, AFullDiskForTheBackupCopyLeavesThatFileAsItWas) {
  // The chosen folder is a small file system of its own that has room for the pages but not
  // for a second copy of the large one. Without mount rights a file-size limit on the
  // program makes the copy fail the same way.
  const std::string big(160 * 1024, 'x');
  const std::string bigPage = "<html><body><p>" + big + "</body></html>\n";
  long sizeLimit = 0;
  if (IsRoot() && mount("tmpfs", site_.c_str(), "tmpfs", 0, "size=256k,mode=0777") == 0) {
    mounts_.push_back(site_);
  } else {
    sizeLimit = 64 * 1024;
  }
  WriteFile(site_ + "/big.html", bigPage);
  WriteFile(site_ + "/small.html", kSloppyPage);
  GiveToNobody();
  const Snapshot before = Take(root_);

  CliRun run;
  run.args = {site_};
  run.asNobody = true;
  run.fileSizeLimit = sizeLimit;
  const CliResult r = RunCli(run);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.all();
  const Snapshot after = Take(root_);
  EXPECT_EQ(Join(CheckPromise(before, after, "site")), "");
  EXPECT_EQ(after.at("site/big.html"), bigPage);
  EXPECT_NE(r.out.find(site_ + "/big.html のバックアップを"), std::string::npos) << r.out;
  // The other page had room: it was backed up and cleaned.
  EXPECT_NE(after.at("site/small.html"), kSloppyPage);
  // No cut copy is left behind under any name.
  for (const auto& [rel, contents] : after) {
    if (rel.find("back-$$") != std::string::npos) {
      EXPECT_EQ(rel.find("big.html"), std::string::npos) << rel;
    }
  }
}

TEST_F(FileFaultsTest, AFileRemovedOrMadeUnreadableAfterTheListingIsReportedAndSkipped) {
  // Three pages in one folder; the stand-in cleaner, on its first call, removes the second
  // of them in listing order and takes every right away from the third. Both were listed
  // already, so the run comes to them after the change.
  for (const char* name : {"p1.html", "p2.html", "p3.html"})
    WriteFile(site_ + "/" + name, kSloppyPage);
  const std::vector<std::string> order = ListingOrder(site_);
  ASSERT_EQ(order.size(), 3u);
  const std::string removed = site_ + "/" + order[1], locked = site_ + "/" + order[2];
  const std::string standIns = StandInCleaners();
  GiveToNobody();
  const Snapshot before = Take(root_);

  CliRun run;
  run.args = {site_};
  run.asNobody = true;
  run.pathDirs = {standIns};
  run.env = {"DARNWICK_RELIABILITY_MODE=sabotage", "DARNWICK_RELIABILITY_STATE=" + root_ + "/state",
             "DARNWICK_RELIABILITY_REMOVE=" + removed, "DARNWICK_RELIABILITY_LOCK=" + locked};
  const CliResult r = RunCli(run);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.all();
  Snapshot after = Take(root_);
  after.erase("state");
  EXPECT_EQ(Join(CheckPromise(before, after, "site", {"site/" + order[1]})), "");
  EXPECT_EQ(after.at("site/" + order[0]), kSloppyPage + "cleaned\n");
  EXPECT_EQ(after.at("site/" + order[2]), kSloppyPage);
  EXPECT_NE(r.out.find(removed + " のバックアップを"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(locked + " のバックアップを"), std::string::npos) << r.out;
}

TEST_F(FileFaultsTest, ReadOnlyEmptyAndHugeFilesWithTheRealCleaners) {
  WriteFile(site_ + "/readonly.html", kSloppyPage);
  fs::permissions(site_ + "/readonly.html", fs::perms(0444));
  WriteFile(site_ + "/empty.html", "");
  WriteFile(site_ + "/empty.css", "");
  // 2 GiB and a little more, not a page: sparse, so it costs no disk. Listed, left alone.
  const std::string huge = site_ + "/huge.dat";
  const off_t hugeSize = (off_t(2) << 30) + 4096;
  {
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, hugeSize), 0);
    close(fd);
  }
  GiveToNobody();
  const Snapshot before = Take(root_);

  const CliResult r = Run(site_);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.all();
  const Snapshot after = Take(root_);
  EXPECT_EQ(Join(CheckPromise(before, after, "site")), "");
  // A user may not write the read-only page: HTML Tidy says so and it stays as it was.
  EXPECT_EQ(after.at("site/readonly.html"), kSloppyPage);
  EXPECT_NE(r.out.find("huge.dat\t" + site_ + "/\t2097156 KB\t"), std::string::npos) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "4 ファイル変換しました");
  struct stat st {};
  ASSERT_EQ(stat(huge.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, hugeSize);
  for (const auto& b : Backups(site_)) {
    EXPECT_FALSE(fs::exists(site_ + "/" + b + "/huge.dat")) << "a file no cleaner takes was copied";
  }
}

}  // namespace
}  // namespace reliability
