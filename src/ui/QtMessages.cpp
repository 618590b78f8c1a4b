/*
 * Carries window messages over Qt's event loop and converts text between code pages and QString.
 * Each message travels as a CMsgEvent of one lazily registered event type; the event owns a
 * UPM_LINE string until a handler calls Take. Decoding and encoding try a named Qt codec for a few
 * known code pages, then fall back.
 */
#include "ui/QtMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <string>

#include "platform/text.h"
#include "process/Messages.h"

QEvent::Type CMsgEvent::EventType() {
  // A function-local static, so the type is registered once, on the first call, and every
  // CMsgEvent shares it.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CMsgEvent::CMsgEvent(unsigned id, platform::WPARAM wParam, platform::LPARAM lParam)
    : QEvent(EventType()), m_msg{id, wParam, lParam} {}

CMsgEvent::~CMsgEvent() {
  // For UPM_LINE, wParam carries a heap std::string; it is freed here only if no handler called
  // Take.
  if (!m_bTaken && m_msg.id == UPM_LINE) delete reinterpret_cast<std::string*>(m_msg.wParam);
}

bool PostMsgEvent(QObject* target, unsigned id, platform::WPARAM wParam, platform::LPARAM lParam) {
  if (!target) return false;
  // Qt owns the posted event and deletes it after delivery, which runs the destructor above.
  QCoreApplication::postEvent(target, new CMsgEvent(id, wParam, lParam));
  return true;
}

void CQtMessagePump::DispatchPending() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CQtMessagePump::WaitForMessage(std::chrono::milliseconds timeout) {
  // The timer only bounds the wait: whatever arrives first (a posted message, input, the
  // timer) wakes the loop, which handles it and returns.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(timeout);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {
// Code pages without an entry get nullptr and take the fallback paths of the callers.
const char* CodecName(unsigned codePage) {
  switch (codePage) {
    case 932:
      return "Shift_JIS";
    case 936:
      return "GBK";
    case 949:
      return "windows-949";
    case 950:
      return "Big5";
    case 1252:
      return "windows-1252";
    case 28591:
      return "ISO-8859-1";
    default:
      return nullptr;
  }
}
}  // namespace

QString DecodeCodePage(std::string_view bytes, unsigned codePage) {
  // A code page of 0 is resolved to the process's before the UTF-8 test.
  if (codePage == 0) codePage = platform::ProcessCodePage();
  const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
  if (codePage != platform::kCodePageUtf8) {
    if (const char* name = CodecName(codePage)) {
      QStringDecoder decoder(name);
      if (decoder.isValid()) return decoder.decode(view);
    }
    // No converter for this code page here: ASCII as it is, anything else unreadable.
    QString text;
    text.reserve(qsizetype(bytes.size()));
    // One character per byte: bytes 0x41 0x93 give "A" followed by U+FFFD.
    for (unsigned char b : bytes) text += b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter);
    return text;
  }
  return QString::fromUtf8(view);
}

std::string EncodeCodePage(const QString& text, unsigned codePage) {
  if (codePage == 0) codePage = platform::ProcessCodePage();
  // Unlike decoding, a code page with no converter falls back to UTF-8 bytes rather than
  // replacement characters.
  if (codePage != platform::kCodePageUtf8) {
    if (const char* name = CodecName(codePage)) {
      QStringEncoder encoder(name);
      if (encoder.isValid()) {
        const QByteArray bytes = encoder.encode(text);
        return std::string(bytes.constData(), size_t(bytes.size()));
      }
    }
  }
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), size_t(bytes.size()));
}
