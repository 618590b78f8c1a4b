// Named locks shared by the processes of one user login. On POSIX a lock is flock on a file
// in the user's runtime folder: the kernel releases it however the holder ends, and a name
// never reaches another user's processes, so no other user can stall ours.
#pragma once

#include <string>

namespace platform {

// The user's own folder for locks and other per-login meeting points: $XDG_RUNTIME_DIR when
// that is an existing folder, else a 0700 folder of the user's under /tmp, made on demand.
// No separator at the end; empty when no such folder can be had.
std::string UserRuntimeFolder();

enum class LockState { Taken, Busy, Failed };

class CNamedLock {
 public:
  // The lock named `name` among the locks in `folder` (default: UserRuntimeFolder()).
  explicit CNamedLock(const std::string& name, const std::string& folder = UserRuntimeFolder());
  ~CNamedLock();
  CNamedLock(const CNamedLock&) = delete;
  CNamedLock& operator=(const CNamedLock&) = delete;

  // Takes the lock, waiting as long as another holder keeps it. Failed: the lock file cannot
  // be opened or locked.
  LockState Lock();
  // Takes the lock only when nobody holds it now; Busy when somebody does.
  LockState TryLock();
  void Unlock();
  bool IsLocked() const { return m_bLocked; }
  const std::string& GetPath() const { return m_strPath; }

 private:
  LockState Take(bool wait);

  std::string m_strPath;
  int m_fd = -1;
#ifdef _WIN32
  void* m_hMutex = nullptr;  // Windows: a named mutex in the logon's own namespace
#endif
  bool m_bLocked = false;
};

}  // namespace platform
