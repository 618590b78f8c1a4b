// Window messages between threads: registered ids, posting from any thread, and the UI
// thread's pump. The Qt window implements CMsgTarget and CMessagePump on its event loop;
// darnwick-cli and the tests use CMessageQueue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

// The same id for the same name, distinct ids from 0xC000 up for distinct names.
unsigned RegisterWindowMessage(const char* name);

struct Message {
  unsigned id = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Something that receives posted messages. PostMessage may be called from any thread and
// never blocks.
class CMsgTarget {
 public:
  virtual ~CMsgTarget() = default;
  virtual bool PostMessage(unsigned id, WPARAM wParam, LPARAM lParam) = 0;
};

// The UI thread's message loop, seen from code that must keep it alive while it works.
class CMessagePump {
 public:
  virtual ~CMessagePump() = default;
  // Delivers every message pending now; never waits.
  virtual void DispatchPending() = 0;
  // Blocks until a message is pending (it may also deliver it) or the timeout has passed.
  virtual void WaitForMessage(std::chrono::milliseconds timeout) = 0;
};

// Keeps delivering messages until done() holds; sleeps while nothing arrives.
void PumpUntil(CMessagePump& pump, const std::function<bool()>& done);
// Keeps delivering messages for the given time.
void PumpFor(CMessagePump& pump, std::chrono::milliseconds duration);

// A plain thread-safe queue that is both target and pump: messages posted from any thread
// are handed to the handler on the thread that pumps.
class CMessageQueue : public CMsgTarget, public CMessagePump {
 public:
  using Handler = std::function<void(const Message&)>;
  explicit CMessageQueue(Handler handler = {}) : m_handler(std::move(handler)) {}
  void SetHandler(Handler handler) { m_handler = std::move(handler); }

  bool PostMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;
  void DispatchPending() override;
  void WaitForMessage(std::chrono::milliseconds timeout) override;

  // Takes the oldest message without delivering it; false when none is pending.
  bool PeekMessage(Message& out);
  std::size_t PendingCount();

 private:
  Handler m_handler;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<Message> m_queue;
};

}  // namespace platform
