#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string UserRuntimeFolder() {
  struct stat st {};
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/' && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string folder = xdg;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  // /tmp is shared by every user: the folder must be a real folder of ours that nobody else
  // may enter, or somebody else could hold or replace our lock files.
  const uid_t uid = getuid();
  std::string folder = "/tmp/darnwick-" + std::to_string(uid);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
}

CNamedLock::CNamedLock(const std::string& name, const std::string& folder) {
  if (!folder.empty()) m_strPath = folder + "/" + name + ".lock";
}

CNamedLock::~CNamedLock() {
  // Closing the file releases a lock still held.
  if (m_fd >= 0) close(m_fd);
}

LockState CNamedLock::Take(bool wait) {
  if (m_bLocked) return LockState::Taken;
  if (m_fd < 0) {
    if (m_strPath.empty()) return LockState::Failed;
    // Close-on-exec: a cleaner started while we hold the lock must not keep it after we end.
    m_fd = open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return LockState::Failed;
  }
  for (;;) {
    if (flock(m_fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
      m_bLocked = true;
      return LockState::Taken;
    }
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockState::Busy : LockState::Failed;
  }
}

LockState CNamedLock::Lock() {
  return Take(true);
}

LockState CNamedLock::TryLock() {
  return Take(false);
}

void CNamedLock::Unlock() {
  if (!m_bLocked) return;
  flock(m_fd, LOCK_UN);
  m_bLocked = false;
}

}  // namespace platform
