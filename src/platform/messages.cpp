/*
 * Implements registered message ids and the in-process message queue: ids are handed out per name
 * under a lock, posted messages collect in a mutex-guarded deque, and the pumping thread passes
 * them to the handler. PumpUntil and PumpFor drive any pump by alternating DispatchPending with a
 * bounded wait.
 */
#include "platform/messages.h"

#include <map>
#include <string>

namespace platform {

unsigned RegisterWindowMessage(const char* name) {
  // Function-local statics: the registered ids are taken during static initialisation.
  static std::mutex mutex;
  static std::map<std::string, unsigned> ids;
  std::lock_guard lock(mutex);
  // try_emplace keeps the first id for a repeated name; a new name gets 0xC000 plus the count of
  // names before it, so the third name gets 0xC002.
  auto [it, added] = ids.try_emplace(name ? name : "", 0xC000u + unsigned(ids.size()));
  return it->second;
}

void PumpUntil(CMessagePump& pump, const std::function<bool()>& done) {
  while (!done()) {
    pump.DispatchPending();
    // done is checked again after dispatching, so a handler that ends the wait does not cost a
    // one-second sleep.
    if (done()) break;
    pump.WaitForMessage(std::chrono::milliseconds(1000));
  }
}

void PumpFor(CMessagePump& pump, std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    pump.DispatchPending();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    pump.WaitForMessage(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                        std::chrono::milliseconds(1));
  }
}

bool CMessageQueue::PostMessage(unsigned id, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({id, wParam, lParam});
  }
  m_arrived.notify_one();
  return true;
}

bool CMessageQueue::PeekMessage(Message& out) {
  std::lock_guard lock(m_mutex);
  if (m_queue.empty()) return false;
  out = m_queue.front();
  m_queue.pop_front();
  return true;
}

std::size_t CMessageQueue::PendingCount() {
  std::lock_guard lock(m_mutex);
  return m_queue.size();
}

void CMessageQueue::DispatchPending() {
  // Only what is pending now: a sender that posts faster than the handler works must not
  // keep the caller here for ever.
  Message msg;
  for (std::size_t n = PendingCount(); n > 0 && PeekMessage(msg); --n) {
    if (m_handler) m_handler(msg);
  }
}

void CMessageQueue::WaitForMessage(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, timeout, [this] { return !m_queue.empty(); });
}

}  // namespace platform
