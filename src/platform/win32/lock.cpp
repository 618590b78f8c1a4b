// On Windows a named lock is a named mutex. A name without a namespace prefix lives in the
// local namespace of the logon session, so instances under another logon do not see it; the
// system hands an abandoned mutex to the next waiter however its holder ended.
#include <map>
#include <mutex>
#include <vector>

#include "platform/lock.h"
#include "platform/win32/win.h"

namespace platform {

namespace {

// The names this process holds, with the object that holds each. A mutex may be taken again
// by the thread that owns it, which a lock file may not: a second lock object of the same
// name in the same thread must find the lock busy, as it does on POSIX.
std::mutex& HeldLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, const CNamedLock*>& Held() {
  static std::map<std::string, const CNamedLock*> held;
  return held;
}

}  // namespace

std::string UserRuntimeFolder() {
  // The user's own temporary folder.
  std::vector<char> buf(MAX_PATH + 1);
  DWORD n = GetTempPathA(DWORD(buf.size()), buf.data());
  if (n > buf.size()) {
    buf.resize(n + 1);
    n = GetTempPathA(DWORD(buf.size()), buf.data());
  }
  if (n == 0 || n >= buf.size()) return {};
  std::string folder(buf.data(), n);
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

CNamedLock::CNamedLock(const std::string& name, const std::string& folder) {
  // The mutex bears the name itself for the default folder, so that the names stay those
  // that other programs know ("h_Darnwick_PrevInstance"). Another folder (a test's own)
  // makes a name of its own; a backslash may not appear in a mutex name.
  if (folder.empty()) return;
  m_strPath = name;
  if (folder != UserRuntimeFolder()) {
    std::string tail = folder;
    for (char& c : tail) {
      if (c == '\\') c = '/';
    }
    m_strPath += "@" + tail;
  }
}

CNamedLock::~CNamedLock() {
  Unlock();
  if (m_hMutex) CloseHandle(m_hMutex);
}

LockState CNamedLock::Take(bool wait) {
  if (m_bLocked) return LockState::Taken;
  if (!m_hMutex) {
    if (m_strPath.empty()) return LockState::Failed;
    m_hMutex = CreateMutexA(nullptr, FALSE, m_strPath.c_str());
    if (!m_hMutex) return LockState::Failed;
  }
  const DWORD result = WaitForSingleObject(m_hMutex, wait ? INFINITE : 0);
  if (result == WAIT_TIMEOUT) return LockState::Busy;
  // WAIT_ABANDONED: the holder ended without releasing it; the lock is ours now.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return LockState::Failed;
  std::lock_guard lock(HeldLock());
  auto [it, added] = Held().try_emplace(m_strPath, this);
  if (!added && result == WAIT_ABANDONED) {
    it->second = this;  // its holder's thread has ended
  } else if (!added) {
    // Held by another object on this very thread: taken again only by recursion.
    ReleaseMutex(m_hMutex);
    return wait ? LockState::Failed : LockState::Busy;
  }
  m_bLocked = true;
  return LockState::Taken;
}

LockState CNamedLock::Lock() {
  return Take(true);
}

LockState CNamedLock::TryLock() {
  return Take(false);
}

void CNamedLock::Unlock() {
  if (!m_bLocked) return;
  {
    std::lock_guard lock(HeldLock());
    auto it = Held().find(m_strPath);
    if (it != Held().end() && it->second == this) Held().erase(it);
  }
  ReleaseMutex(m_hMutex);
  m_bLocked = false;
}

}  // namespace platform
