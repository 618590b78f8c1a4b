// Window messages on Qt's event loop: posting is QCoreApplication::postEvent of a CMsgEvent,
// pumping is QCoreApplication::processEvents.
#pragma once

#include <QEvent>
#include <QObject>

#include "platform/messages.h"

// One posted message. A UPM_LINE string that no handler took is deleted with the event, so
// lines posted to a window that is going away do not leak.
class CMsgEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  CMsgEvent(unsigned id, platform::WPARAM wParam, platform::LPARAM lParam);
  ~CMsgEvent() override;
  CMsgEvent(const CMsgEvent&) = delete;
  CMsgEvent& operator=(const CMsgEvent&) = delete;

  const platform::Message& Msg() const { return m_msg; }
  // The handler has taken what wParam owns.
  void Take() { m_bTaken = true; }

 private:
  platform::Message m_msg;
  bool m_bTaken = false;
};

// Posts a message to a Qt object; callable from any thread, never blocks.
bool PostMsgEvent(QObject* target, unsigned id, platform::WPARAM wParam, platform::LPARAM lParam);

// The UI thread's pump on Qt's event loop.
class CQtMessagePump : public platform::CMessagePump {
 public:
  void DispatchPending() override;
  void WaitForMessage(std::chrono::milliseconds timeout) override;
};

// Text between the code page of the process (or of a cleaner's output) and Qt: bytes that do
// not decode show as U+FFFD.
QString DecodeCodePage(std::string_view bytes, unsigned codePage);
std::string EncodeCodePage(const QString& text, unsigned codePage);
