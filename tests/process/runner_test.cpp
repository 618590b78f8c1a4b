/*
 * Tests CProcessRunner by running a helper program with scripted steps and recording every message
 * the runner posts to a message queue. RunChild installs a queue callback that fills one Seen
 * record, starts the runner and pumps the queue until the finish notice arrives. It then deletes
 * the runner and drains whatever is still queued, so messages posted late are recorded too. Emit
 * builds the helper's command line from a list of step strings. The cases cover how output is cut
 * into lines, message order, long lines, lead bytes in a code page, failed starts and a runner
 * with no queue.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/process.h"
#include "process/Messages.h"
#include "process/ProcessRunner.h"

using platform::CMessageQueue;
using platform::Message;
using platform::QuoteArgument;

namespace {

const std::string kHelpers = DARNWICK_TEST_HELPERS_DIR;

// What a window saw of one runner.
struct Seen {
  bool started = false;
  std::vector<unsigned> ids;  // every message, in order
  std::vector<std::string> lines;
  std::vector<platform::LPARAM> userValues;
  long pid = 0;
  // Starts at a nonzero value, so a test that expects exit code 0 fails if no finish notice ever
  // arrives.
  platform::WPARAM finishCode = 12345;
};

Seen RunChild(const std::string& commandLine, unsigned codePage = 0) {
  Seen seen;
  bool finished = false;
  CMessageQueue queue([&](const Message& m) {
    seen.ids.push_back(m.id);
    seen.userValues.push_back(m.lParam);
    if (m.id == UPM_LINE) {
      // The callback takes ownership of the string the runner posts, copies it into lines and
      // deletes it.
      auto* line = reinterpret_cast<std::string*>(m.wParam);
      seen.lines.push_back(*line);
      delete line;
    } else if (m.id == UPM_PROCESS_HANDLE) {
      seen.pid = long(m.wParam);
    } else if (m.id == UPM_FINISHED) {
      seen.finishCode = m.wParam;
      finished = true;
    }
  });
  // 77 is the user value; the message-order test expects it in the lParam of every posted message.
  auto* runner = new CProcessRunner(commandLine.c_str(), &queue, 77);
  runner->SetCodePage(codePage);
  seen.started = runner->Start();
  platform::PumpUntil(queue, [&] { return finished; });
  if (seen.started) delete runner;
  // Runs after the runner is deleted, so an extra message posted after UPM_FINISHED is still added
  // to ids.
  queue.DispatchPending();  // anything after the finish notice would show up here
  return seen;
}

std::string Emit(const std::vector<std::string>& steps) {
  std::string line = kHelpers + "/emit";
  // Each step is passed through QuoteArgument, so steps holding spaces or backslash escapes go to
  // the helper as separate quoted arguments.
  for (const std::string& s : steps) line += " " + QuoteArgument(s);
  return line;
}

}  // namespace

TEST(ProcessRunner, CutsOutputIntoLines) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> lines;
  } cases[] = {
      {"no output", {}, {}},
      {"carriage return and line feed are cut", {"oa\\r\\nb\\n"}, {"a", "b"}},
      {"two line feeds give two empty lines", {"o\\n\\n"}, {"", ""}},
      {"a last piece without line feed", {"ox\\ny"}, {"x", "y"}},
      {"an empty remainder is not posted", {"ox\\n"}, {"x"}},
      {"a lone carriage return stays in the line", {"oa\\rb\\n"}, {"a\rb"}},
      {"a carriage return ending a read stays", {"oa\\r", "s100", "o\\nb\\n"}, {"a\r", "b"}},
      {"a zero byte drops the rest of its read", {"oab\\0cd\\nef\\n", "s100", "ogh\\n"}, {"abgh"}},
      {"a line grows across reads", {"oab", "s100", "ocd\\n"}, {"abcd"}},
      {"standard error shares the pipe", {"oout\\n", "s50", "eerr\\n"}, {"out", "err"}},
      {"a crash after a partial line", {"opartial", "crash"}, {"partial"}},
      {"standard input is at its end", {"i"}, {"stdin=eof"}},
#ifndef _WIN32  // process groups and /proc
      {"the child leads a process group of its own", {"g"}, {"own-group"}},
      {"the child holds no other end of its pipe", {"f"}, {"pipe-private"}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new child process, and SCOPED_TRACE adds the case name to any failure.
    Seen seen = RunChild(Emit(c.steps));
    EXPECT_TRUE(seen.started);
    EXPECT_EQ(seen.lines, c.lines);
    EXPECT_EQ(seen.finishCode, 0u);
  }
}

TEST(ProcessRunner, PostsHandleThenLinesThenOneFinishAndReapsTheChild) {
  Seen seen = RunChild(Emit({"oone\\ntwo\\n"}));
  ASSERT_TRUE(seen.started);
  std::vector<unsigned> expected = {UPM_PROCESS_HANDLE, UPM_LINE, UPM_LINE, UPM_FINISHED};
  EXPECT_EQ(seen.ids, expected);
  EXPECT_EQ(seen.userValues, std::vector<platform::LPARAM>(4, 77));
  ASSERT_GT(seen.pid, 0);
#ifndef _WIN32
  // Reaped: no zombie is left for us to collect.
  errno = 0;
  // WNOHANG with -1 and ECHILD means this process has no such child left, so the runner has
  // already collected its exit status.
  EXPECT_EQ(waitpid(pid_t(seen.pid), nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
#endif
}

TEST(ProcessRunner, LineLongerThanManyReadsArrivesWhole) {
  Seen seen = RunChild(Emit({"r100000:a", "o\\nend"}));
  ASSERT_EQ(seen.lines.size(), 2u);
  EXPECT_EQ(seen.lines[0], std::string(100000, 'a'));
  EXPECT_EQ(seen.lines[1], "end");
}

TEST(ProcessRunner, LineFeedAfterALeadByteEndsNoLineInCodePage932) {
  // 0x83 is a lead byte in code page 932; in UTF-8 it is a stray byte.
  const std::string cmd = Emit({"oa\\x83\\nb\\nc\\n"});
  // In code page 932 the byte 0x83 pairs with the following line feed, so "a\x83\nb" stays one
  // line; in 65001 the same line feed cuts the line.
  EXPECT_EQ(RunChild(cmd, 932).lines, (std::vector<std::string>{"a\x83\nb", "c"}));
  EXPECT_EQ(RunChild(cmd, 65001).lines, (std::vector<std::string>{"a\x83", "b", "c"}));
  // A lead byte pairs only within its read: a line feed that begins the next read ends the line.
  EXPECT_EQ(RunChild(Emit({"oa\\x83", "s100", "o\\nb\\n"}), 932).lines,
            (std::vector<std::string>{"a\x83", "b"}));
}

#ifndef _WIN32  // errno codes, mkdtemp, a script
TEST(ProcessRunner, FailedStartPostsOnlyTheFinishWithTheErrorCode) {
  char dir[] = "/tmp/darnwick-runner-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string notRunnable = std::string(dir) + "/plain file";
  std::FILE* f = std::fopen(notRunnable.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("#!/bin/sh\necho never\n", f);
  std::fclose(f);

  struct Case {
    std::string commandLine;
    platform::WPARAM code;
  } cases[] = {
      {std::string(dir) + "/missing-cleaner -q", ENOENT},
      {QuoteArgument(notRunnable) + " x", EACCES},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Seen seen = RunChild(c.commandLine);
    EXPECT_FALSE(seen.started);
    EXPECT_EQ(seen.ids, std::vector<unsigned>{UPM_FINISHED});
    EXPECT_EQ(seen.finishCode, c.code);
  }
  unlink(notRunnable.c_str());
  rmdir(dir);
}
#endif  // _WIN32

TEST(ProcessRunner, WithoutATargetRunsToTheEnd) {
  // Nothing to post to: the lines are dropped, the child still runs and is reaped.
  auto* runner = new CProcessRunner(Emit({"oline\\n"}).c_str(), nullptr, 0);
  ASSERT_TRUE(runner->Start());
  delete runner;
#ifndef _WIN32
  errno = 0;
  // waitpid(-1) asks about any child, so ECHILD proves that no child of the test process remains.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
#endif
}
