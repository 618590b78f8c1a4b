// What the Win32 platform layer adds to the shared behaviour: attribute bits, short paths,
// file times by handle, the ANSI code page. Built only for Windows.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <thread>
#include <vector>

#include "platform/fileinfo.h"
#include "platform/fileops.h"
#include "platform/find.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/win32/win.h"

namespace {

namespace fs = std::filesystem;

// Wine does not do everything as Windows does (see the skips below).
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
    dir_ = std::string(base) + "darnwick-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  }
  void TearDown() override {
    // Read-only files would refuse removal.
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir_, ec))
      SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

TEST_F(Win32PlatformTest, CopyReplacesTargetAndAFailedCopyKeepsTheOldOne) {
  Write(Path("a.html"), "new contents");
  Write(Path("b.html"), "old backup");
  EXPECT_EQ(platform::CopyFile(Path("a.html"), Path("b.html")), 0);
  EXPECT_EQ(Read(Path("b.html")), "new contents");

  // A source that another handle holds without sharing cannot be read: the earlier copy
  // stays whole and no temporary file is left beside it.
  Write(Path("b.html"), "old backup");
  HANDLE h = CreateFileA(Path("a.html").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(platform::CopyFile(Path("a.html"), Path("b.html")), 0);
  CloseHandle(h);
  EXPECT_EQ(Read(Path("b.html")), "old backup");

  EXPECT_EQ(platform::CopyFile(Path("missing.html"), Path("b.html")), int(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(platform::CopyFile(dir_, Path("c.html")), 0) << "a folder is no file to copy";
  EXPECT_EQ(Read(Path("b.html")), "old backup");
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir_)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2);
}

TEST_F(Win32PlatformTest, CopyIntoAMissingFolderFails) {
  Write(Path("a.css"), "x");
  EXPECT_EQ(platform::CopyFile(Path("a.css"), Path("nowhere\\a.css")), int(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32PlatformTest, CreateDirectoryReportsAnExistingFolder) {
  EXPECT_EQ(platform::CreateDirectory(Path("sub")), 0);
  EXPECT_EQ(platform::CreateDirectory(Path("sub")), int(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(platform::CreateDirectory(Path("no\\such")), int(ERROR_PATH_NOT_FOUND));
  EXPECT_NE(platform::ErrorText(ERROR_PATH_NOT_FOUND), "");
  EXPECT_NE(platform::ErrorText(ERROR_PATH_NOT_FOUND).back(), '\n');
}

TEST_F(Win32PlatformTest, ExecutableFolderHoldsTheRunningProgram) {
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string folder = platform::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_EQ(std::string(module, n).rfind(folder, 0), 0u);
  const std::string name = std::string(module, n).substr(folder.size());
  EXPECT_EQ(platform::FindProgram(name, folder), std::string(module, n));
  // The extension may be left out, as the command processor allows.
  EXPECT_EQ(platform::FindProgram(name.substr(0, name.size() - 4), folder), std::string(module, n));
  EXPECT_EQ(platform::FindProgram("darnwick-no-such-program.exe", folder), "");
}

TEST_F(Win32PlatformTest, ShortPathHasNoBlanksAndOpensTheFile) {
  ASSERT_TRUE(CreateDirectoryA(Path("my site").c_str(), nullptr));
  const std::string file = Path("my site\\index page.html");
  Write(file, "<p>");
  const std::string shortPath = platform::ShortPath(file);
  if (shortPath == file) {
    GTEST_SKIP() << "this volume keeps no short names; the long path is used as it is";
  }
  EXPECT_EQ(shortPath.find(' '), std::string::npos) << shortPath;
  EXPECT_EQ(Read(shortPath), "<p>");
  if (!UnderWine()) {
    // Only Windows makes the classic aliases; Wine makes hashed ones.
    EXPECT_NE(shortPath.find("INDEXP~1.HTM"), std::string::npos) << shortPath;
  }
  // A path that does not exist has no short form: it comes back as it is.
  EXPECT_EQ(platform::ShortPath(Path("no such.html")), Path("no such.html"));
}

TEST_F(Win32PlatformTest, FileInfoGivesExactTimesAndSize) {
  const std::string file = Path("page.html");
  Write(file, std::string(1234, 'x'));
  // 2021-06-15 12:34:56 UTC, a summer date: no daylight-saving shift may creep in.
  const int64_t when = 1623760496;
  const uint64_t ft = (uint64_t(when) + 11644473600ull) * 10000000ull + 5;
  FILETIME t{DWORD(ft), DWORD(ft >> 32)};
  HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, &t, &t, &t));
  CloseHandle(h);

  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(file, info));
  EXPECT_EQ(info.size, 1234);
  EXPECT_EQ(info.lastWriteTime, when);
  EXPECT_EQ(info.creationTime, when);
  EXPECT_EQ(info.lastAccessTime, when);

  // A cleaner still writing the file does not hide its information.
  HANDLE writer =
      CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(platform::GetFileInfo(file, info));
  EXPECT_EQ(info.size, 1234);
  CloseHandle(writer);

  EXPECT_FALSE(platform::GetFileInfo(dir_, info));
  EXPECT_EQ(info.size, 0);
  EXPECT_EQ(info.lastWriteTime, 0);
  EXPECT_FALSE(platform::GetFileInfo(Path("missing.html"), info));
  EXPECT_FALSE(platform::GetFileInfo("", info));
}

struct Listed {
  uint32_t attributes;
  uint64_t length;
};

std::map<std::string, Listed> List(const std::string& folder, const std::string& mask) {
  std::map<std::string, Listed> out;
  platform::CFileFind find;
  if (!find.FindFile(folder, mask)) return out;
  while (find.FindNextFile()) out[find.GetFileName()] = {find.GetAttributes(), find.GetLength()};
  return out;
}

TEST_F(Win32PlatformTest, ListingGivesTheFileSystemsOwnAttributeBits) {
  Write(Path("plain.html"), "12345");
  Write(Path("locked.html"), "");
  Write(Path("secret.css"), "");
  ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesA(Path("locked.html").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path("secret.css").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  auto listed = List(dir_, "*.*");
  ASSERT_EQ(listed.size(), 6u);  // with "." and ".."
  const uint32_t kinds = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
  // A new file carries the archive bit, under Wine as on Windows.
  EXPECT_EQ(listed["plain.html"].attributes & kinds, uint32_t(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(listed["plain.html"].length, 5u);
  EXPECT_EQ(listed["locked.html"].attributes & kinds,
            uint32_t(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(listed["secret.css"].attributes & kinds,
            uint32_t(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(listed["sub"].attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(listed["sub"].length, 0u);
}

TEST_F(Win32PlatformTest, ClearedArchiveBitIsSeen) {
  Write(Path("done.html"), "x");
  ASSERT_TRUE(SetFileAttributesA(Path("done.html").c_str(), FILE_ATTRIBUTE_NORMAL));
  if (GetFileAttributesA(Path("done.html").c_str()) & FILE_ATTRIBUTE_ARCHIVE) {
    GTEST_SKIP() << "this file system (Wine's) cannot clear the archive bit";
  }
  platform::CFileFind find;
  ASSERT_TRUE(find.FindFile(dir_, "done.html"));
  ASSERT_TRUE(find.FindNextFile());
  EXPECT_FALSE(find.MatchesMask(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Win32PlatformTest, MasksFitLongNamesOnlyAndPathsAreAbsolute) {
  ASSERT_TRUE(CreateDirectoryA(Path("my site").c_str(), nullptr));
  Write(Path("my site\\index page.html"), "");
  Write(Path("my site\\Style.CSS"), "");
  // Were the short aliases fitted too, "*1*" would find INDEXP~1.HTM.
  EXPECT_EQ(List(Path("my site"), "*1*").size(), 0u);
  EXPECT_EQ(List(Path("my site"), "*.css").count("Style.CSS"), 1u);
  EXPECT_EQ(List(Path("my site"), "*.css").size(), 1u);

  // A relative folder comes back absolute, with Windows separators.
  char cwd[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  platform::CFileFind find;
  const bool listed = find.FindFile("my site/", "index*");
  const bool found = listed && find.FindNextFile();
  const std::string path = found ? find.GetFilePath() : "";
  find.Close();
  SetCurrentDirectoryA(cwd);
  ASSERT_TRUE(found);
  EXPECT_EQ(path, dir_ + "\\my site\\index page.html");
  EXPECT_FALSE(find.FindFile(Path("missing"), "*.*"));
}

TEST(Win32Lock, IsANamedMutexInTheLogonsNamespace) {
  const std::string name = "darnwick-test-" + std::to_string(GetCurrentProcessId());
  platform::CNamedLock first(name);
  EXPECT_EQ(first.GetPath(), name) << "the default folder keeps the name as it is";
  ASSERT_EQ(first.TryLock(), platform::LockState::Taken);
  // Other programs find it by its plain name.
  HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(seen, nullptr);
  if (seen) CloseHandle(seen);

  // A second holder in the same thread does not take it again by recursion.
  platform::CNamedLock second(name);
  EXPECT_EQ(second.TryLock(), platform::LockState::Busy);
  EXPECT_EQ(second.Lock(), platform::LockState::Failed);
  platform::LockState fromThread = platform::LockState::Failed;
  std::thread([&] { fromThread = platform::CNamedLock(name).TryLock(); }).join();
  EXPECT_EQ(fromThread, platform::LockState::Busy);
  first.Unlock();
  EXPECT_EQ(second.TryLock(), platform::LockState::Taken);
  second.Unlock();

  // Locks of another folder are other locks.
  platform::CNamedLock elsewhere(name, "C:\\somewhere\\else");
  EXPECT_NE(elsewhere.GetPath(), name);
  EXPECT_EQ(elsewhere.GetPath().find('\\'), std::string::npos);
  ASSERT_EQ(elsewhere.TryLock(), platform::LockState::Taken);
  EXPECT_EQ(first.TryLock(), platform::LockState::Taken);
}

TEST(Win32Lock, AHolderThatEndsWithoutUnlockingFreesTheLock) {
  const std::string name = "darnwick-test-abandon-" + std::to_string(GetCurrentProcessId());
  // The thread ends while it holds the mutex, as a process that crashes would.
  std::thread([&] {
    auto* lost = new platform::CNamedLock(name);
    ASSERT_EQ(lost->TryLock(), platform::LockState::Taken);
    // Never released: only its handle is closed, by the system, with the thread's end.
    (void)lost;
  }).join();
  platform::CNamedLock next(name);
  EXPECT_EQ(next.Lock(), platform::LockState::Taken);
}

// Not a test of its own: the body of the child process of the next test, which starts this
// program again with DARNWICK_LOCK_CHILD naming the lock to hold.
TEST(Win32LockChild, HoldsTheLockUntilEnded) {
  const char* name = std::getenv("DARNWICK_LOCK_CHILD");
  if (!name) GTEST_SKIP() << "runs only as the child of AnEndedHolderInAnotherProcessFreesIt";
  platform::CNamedLock held(name);
  std::printf(held.TryLock() == platform::LockState::Taken ? "lock=held\n" : "lock=busy\n");
  std::fflush(stdout);
  Sleep(60000);
}

TEST(Win32Lock, AnEndedHolderInAnotherProcessFreesIt) {
  const std::string name = "darnwick-test-process-" + std::to_string(GetCurrentProcessId());
  char self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  ASSERT_TRUE(SetEnvironmentVariableA("DARNWICK_LOCK_CHILD", name.c_str()));
  platform::ChildProcess child;
  const int err =
      platform::StartChild({self, "--gtest_filter=Win32LockChild.HoldsTheLockUntilEnded"}, child);
  SetEnvironmentVariableA("DARNWICK_LOCK_CHILD", nullptr);
  ASSERT_EQ(err, 0);
  std::string out;
  char buf[256];
  int readErr = 0;
  long n;
  while (out.find("lock=held") == std::string::npos && out.find("lock=busy") == std::string::npos &&
         (n = platform::ReadPipe(child.readFd, buf, sizeof buf, readErr)) > 0) {
    out.append(buf, std::size_t(n));
  }
  EXPECT_NE(out.find("lock=held"), std::string::npos) << out;

  platform::CNamedLock mine(name);
  EXPECT_EQ(mine.TryLock(), platform::LockState::Busy);
  // Ended from outside, as a crash or the task manager ends it: the system hands the
  // mutex on.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(child.pid));
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  CloseHandle(process);
  platform::ClosePipe(child.readFd);
  platform::ReapChild(child.pid);
  EXPECT_EQ(mine.TryLock(), platform::LockState::Taken);
}

class Win32ProcessTest : public Win32PlatformTest {
 protected:
  // Runs the program to the end and gives everything it wrote.
  static int Run(const std::vector<std::string>& args, std::string& output) {
    platform::ChildProcess child;
    const int err = platform::StartChild(args, child);
    if (err != 0) return err;
    char buf[1024];
    int readErr = 0;
    long n;
    while ((n = platform::ReadPipe(child.readFd, buf, sizeof buf, readErr)) > 0)
      output.append(buf, std::size_t(n));
    platform::ClosePipe(child.readFd);
    platform::ReapChild(child.pid);
    return n == 0 ? 0 : -readErr;
  }
};

TEST_F(Win32ProcessTest, ArgumentsReachTheChildAsTheyWereGiven) {
  // The program's folder holds a blank, and the arguments hold everything the Windows
  // command-line rules treat specially.
  ASSERT_TRUE(CreateDirectoryA(Path("my tools").c_str(), nullptr));
  const std::string program = Path("my tools\\argecho.exe");
  ASSERT_TRUE(CopyFileA((std::string(DARNWICK_TEST_HELPERS_DIR) + "/argecho.exe").c_str(),
                        program.c_str(), FALSE));
  std::string out;
  ASSERT_EQ(Run({program, "a b", "say \"hi\"", "C:\\dir\\", "", "-o"}, out), 0);
  EXPECT_EQ(out, program + "\r\n[a b]\r\n[say \"hi\"]\r\n[C:\\dir\\]\r\n[]\r\n[-o]\r\n");

  // The extension may be left out, as in a command line typed by hand.
  out.clear();
  EXPECT_EQ(Run({Path("my tools\\argecho"), "x"}, out), 0);
  EXPECT_NE(out.find("[x]"), std::string::npos);
}

TEST_F(Win32ProcessTest, AMissingProgramFailsAtStart) {
  platform::ChildProcess child;
  EXPECT_EQ(platform::StartChild({Path("no-such-cleaner.exe"), "x"}, child),
            int(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(platform::StartChild({"darnwick-no-such-program", "x"}, child),
            int(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(platform::StartChild({dir_}, child), int(ERROR_FILE_NOT_FOUND)) << "a folder";
}

TEST(Win32CodePage, ProcessCodePageIsTheAnsiCodePage) {
  EXPECT_EQ(platform::ProcessCodePage(), GetACP());
}

TEST(Win32CodePage, LeadBytesAgreeWithTheSystem) {
  // The scanning helpers keep their own tables so that every platform tests them; here they
  // are held against the system's own.
  for (unsigned cp : {932u, 936u, 949u, 950u}) {
    CPINFO info;
    if (!GetCPInfo(cp, &info)) {
      ADD_FAILURE() << "code page " << cp << " is not installed";
      continue;
    }
    for (unsigned b = 0; b < 256; ++b) {
      EXPECT_EQ(platform::IsLeadByte(cp, static_cast<unsigned char>(b)),
                bool(IsDBCSLeadByteEx(cp, static_cast<BYTE>(b))))
          << "code page " << cp << ", byte 0x" << std::hex << b;
    }
  }
}

}  // namespace

#endif  // _WIN32
