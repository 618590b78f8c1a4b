#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {

namespace {

// Frees the spawn records however StartChild leaves.
struct SpawnRecords {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int actionsErr = posix_spawn_file_actions_init(&actions);
  int attrErr = posix_spawnattr_init(&attr);
  ~SpawnRecords() {
    if (actionsErr == 0) posix_spawn_file_actions_destroy(&actions);
    if (attrErr == 0) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

int StartChild(const std::vector<std::string>& args, ChildProcess& child) {
  child = {};
  if (args.empty() || args[0].empty()) return ENOENT;

  // Both ends close-on-exec: the child gets the write end only through the dup2 below, and
  // no other child started meanwhile keeps this pipe open.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;

  SpawnRecords rec;
  int err = rec.actionsErr ? rec.actionsErr : rec.attrErr;
  if (err == 0) err = posix_spawn_file_actions_addopen(&rec.actions, 0, "/dev/null", O_RDONLY, 0);
  if (err == 0) err = posix_spawn_file_actions_adddup2(&rec.actions, fds[1], 1);
  if (err == 0) err = posix_spawn_file_actions_adddup2(&rec.actions, fds[1], 2);
  // Our own signal settings are not the cleaner's: a blocked or ignored signal would stay
  // so across exec.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  if (err == 0) err = posix_spawnattr_setsigmask(&rec.attr, &none);
  if (err == 0) err = posix_spawnattr_setsigdefault(&rec.attr, &defaults);
  if (err == 0) err = posix_spawnattr_setpgroup(&rec.attr, 0);
  if (err == 0) {
    err = posix_spawnattr_setflags(
        &rec.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (err == 0) {
    // The C library reports a failed exec as the result, so a missing program is an error
    // here rather than an odd exit of the child.
    const bool search = args[0].find('/') == std::string::npos;
    err = search ? posix_spawnp(&pid, argv[0], &rec.actions, &rec.attr, argv.data(), environ)
                 : posix_spawn(&pid, argv[0], &rec.actions, &rec.attr, argv.data(), environ);
  }
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    return err;
  }
  child.pid = pid;
  child.readFd = fds[0];
  return 0;
}

long ReadPipe(int fd, char* buffer, unsigned long size, int& error) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return long(n);
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

void ClosePipe(int fd) {
  if (fd >= 0) close(fd);
}

void ReapChild(long pid) {
  if (pid <= 0) return;
  while (waitpid(pid_t(pid), nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
