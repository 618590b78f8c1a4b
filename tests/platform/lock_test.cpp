/*
 * Tests CNamedLock and UserRuntimeFolder on a private temporary folder per test. A lock is held by
 * at most one object at a time, and different names do not block each other. On POSIX, the tests
 * also check several things: a holder in a forked child blocks a waiting Lock, the lock frees when
 * its holding process ends, lock files that cannot be created report Failed, and the runtime
 * folder falls back to a private folder under /tmp.
 */
#include "platform/lock.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace platform;
namespace fs = std::filesystem;

#ifndef _WIN32
// Declared by hand so posix_spawnp can hand the spawned program this process's own environment.
extern char** environ;
#endif

namespace {

class NamedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name make the folder unique to each test and each concurrent run, so lock
    // files from other runs never collide.
    m_dir = fs::temp_directory_path() /
            ("darnwick-lock-test-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Dir() const { return m_dir.string(); }

  fs::path m_dir;
};

#ifndef _WIN32  // fork
// Runs body in a child process and returns its exit code.
template <typename F>
int InChild(F body) {
  const pid_t pid = fork();
  // _exit skips atexit handlers and stdio flushing, so the child does not run the test framework's
  // shutdown a second time.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal yields -1, which no body returns as its own code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif  // _WIN32

}  // namespace

TEST_F(NamedLockTest, OneHolderAtATimeAndNamesAreSeparate) {
  CNamedLock first("a", Dir());
  CNamedLock second("a", Dir());
  CNamedLock other("b", Dir());
  EXPECT_EQ(first.TryLock(), LockState::Taken);
  EXPECT_TRUE(first.IsLocked());
  EXPECT_EQ(second.TryLock(), LockState::Busy);
  EXPECT_FALSE(second.IsLocked());
  EXPECT_EQ(other.TryLock(), LockState::Taken);
  first.Unlock();
  EXPECT_EQ(second.TryLock(), LockState::Taken);
}

#ifndef _WIN32  // fork, lock files, XDG_RUNTIME_DIR
TEST_F(NamedLockTest, LockWaitsForTheHolderInAnotherProcess) {
  CNamedLock mine("shared", Dir());
  ASSERT_EQ(mine.Lock(), LockState::Taken);
  const auto start = std::chrono::steady_clock::now();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mine.Unlock();
  });
  // The child's Lock returns only once we have let go.
  const int code = InChild([&] {
    CNamedLock theirs("shared", Dir());
    return theirs.Lock() == LockState::Taken ? 0 : 1;
  });
  releaser.join();
  EXPECT_EQ(code, 0);
  // The bound is kept below the releaser's 300 ms sleep, so timer granularity cannot fail a child
  // that waited correctly.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(NamedLockTest, TheKernelReleasesTheLockOfAnEndedProcessAndItsChildrenDoNotKeepIt) {
  // The holder starts a long-running program while it holds the lock, then ends without
  // unlocking: the lock must be free although the program it started still runs.
  pid_t grandchild = 0;
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const int code = InChild([&] {
    CNamedLock held("instance", Dir());
    if (held.TryLock() != LockState::Taken) return 1;
    char arg0[] = "sleep", arg1[] = "5";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return 2;
    // The child's memory is separate, so the grandchild's pid travels back through the pipe
    // instead of through a captured variable.
    if (write(pipefd[1], &pid, sizeof pid) != sizeof pid) return 3;
    return 0;
  });
  ASSERT_EQ(code, 0);
  // The child has already exited, but the pid it wrote still sits in the pipe buffer.
  ASSERT_EQ(read(pipefd[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
  close(pipefd[0]);
  close(pipefd[1]);
  CNamedLock next("instance", Dir());
  EXPECT_EQ(next.TryLock(), LockState::Taken);
  // The 5-second sleep still runs during the check above; killing it keeps it from outliving the
  // test.
  kill(grandchild, SIGKILL);
}

TEST_F(NamedLockTest, ALockFileThatCannotBeMadeFails) {
  CNamedLock nowhere("x", Dir() + "/missing/folder");
  EXPECT_EQ(nowhere.TryLock(), LockState::Failed);
  EXPECT_EQ(nowhere.Lock(), LockState::Failed);
  // An empty folder must fail just as a missing one does.
  CNamedLock noFolder("x", "");
  EXPECT_EQ(noFolder.TryLock(), LockState::Failed);
}

TEST_F(NamedLockTest, RuntimeFolderIsTheUsersOwn) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string restore = saved ? saved : "";

  setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
  EXPECT_EQ(UserRuntimeFolder(), Dir());

  // Unset or pointing nowhere: a folder of ours under /tmp that only we may enter.
  for (const char* value : {static_cast<const char*>(nullptr), "/nonexistent/runtime"}) {
    if (value) {
      setenv("XDG_RUNTIME_DIR", value, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string folder = UserRuntimeFolder();
    EXPECT_EQ(folder, "/tmp/darnwick-" + std::to_string(getuid()));
    struct stat st {};
    // lstat does not follow links, so a symlink planted at that name would fail the directory and
    // owner checks.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }

  if (saved) {
    setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}
#endif  // _WIN32
