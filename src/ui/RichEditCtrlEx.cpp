#include "ui/RichEditCtrlEx.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "ui/QtMessages.h"
#include "ui/resource.h"

namespace {

QColor FromColorRef(COLORREF c) {
  return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

}  // namespace

CRichEditCtrlEx::CRichEditCtrlEx(QWidget* parent, const std::string& lockName,
                                 const std::string& lockFolder)
    : QPlainTextEdit(parent), m_lock(lockName, lockFolder) {
  // Appends make no undo record; with no undo history at all the pane's memory stays that of
  // its text however long a session runs.
  document()->setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
  // The right button is handled here (passed on to the parent), not as a context menu.
  setContextMenuPolicy(Qt::NoContextMenu);
}

void CRichEditCtrlEx::PreSubclassWindow() {
  QPalette pal = palette();
  for (QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Disabled}) {
    pal.setBrush(group, QPalette::Highlight, pal.brush(group, QPalette::Base));
    pal.setBrush(group, QPalette::HighlightedText, pal.brush(group, QPalette::Text));
  }
  setPalette(pal);
}

void CRichEditCtrlEx::AppendText(std::string_view text, COLORREF color) {
  // Without a lock file (no runtime folder) the text still goes in: only other processes'
  // appends would interleave, which is better than losing the cleaners' output.
  const bool locked = m_lock.Lock() == platform::LockState::Taken;

  // A view at the end follows the output; one that the user has scrolled up stays. While a
  // follow is pending the view counts as being at the end.
  QScrollBar* vbar = verticalScrollBar();
  QScrollBar* hbar = horizontalScrollBar();
  const bool following = m_bFollowPending || vbar->value() >= vbar->maximum();
  const int vpos = vbar->value();
  const int hpos = hbar->value();

  // What is restored afterwards: a caret at the start of the old selection.
  const int caret = textCursor().selectionStart();

  QString decoded = DecodeCodePage(text, m_codePage);
  decoded.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));

  // The insertion point's colour is the automatic one at the start of every append (each
  // coloured append resets it), so colour 0 means the automatic colour and any other value
  // is applied to the new text.
  QTextCursor at(document());
  at.movePosition(QTextCursor::End);
  QTextCharFormat format = at.charFormat();
  if (color == 0) {
    format.clearForeground();
  } else {
    format.setForeground(FromColorRef(color));
  }
  at.insertText(decoded, format);

  QTextCursor restored = textCursor();
  if (restored.anchor() != caret || restored.position() != caret) {
    restored.setPosition(caret);
    setTextCursor(restored);  // scrolls to the caret: the view is put back below
    vbar->setValue(vpos);
    hbar->setValue(hpos);
  }
  if (color != 0 && textCursor().atEnd()) {
    // Typing after the append uses the automatic colour again.
    QTextCharFormat automatic = currentCharFormat();
    automatic.clearForeground();
    setCurrentCharFormat(automatic);
  }

  // Scrolling once per turn of the event loop rather than once per line keeps a flood of
  // output cheap; nothing is painted in between anyway.
  if (following && !m_bFollowPending) {
    m_bFollowPending = true;
    QMetaObject::invokeMethod(this, &CRichEditCtrlEx::FollowOutput, Qt::QueuedConnection);
  }

  if (locked) m_lock.Unlock();
}

void CRichEditCtrlEx::FollowOutput() {
  m_bFollowPending = false;
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

unsigned CRichEditCtrlEx::KeyStateFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  unsigned flags = 0;
  if (buttons & Qt::LeftButton) flags |= 0x0001;         // MK_LBUTTON
  if (buttons & Qt::RightButton) flags |= 0x0002;        // MK_RBUTTON
  if (modifiers & Qt::ShiftModifier) flags |= 0x0004;    // MK_SHIFT
  if (modifiers & Qt::ControlModifier) flags |= 0x0008;  // MK_CONTROL
  if (buttons & Qt::MiddleButton) flags |= 0x0010;       // MK_MBUTTON
  return flags;
}

QPoint CRichEditCtrlEx::ToParent(QPoint pos) const {
  const QWidget* parent = parentWidget();
  return parent ? viewport()->mapTo(parent, pos) : viewport()->mapToGlobal(pos);
}

void CRichEditCtrlEx::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    m_nRClickChar = cursorForPosition(pos).position();
    QPlainTextEdit::mousePressEvent(event);
    return;
  }
  QPlainTextEdit::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) {
    emit lButtonDown(KeyStateFlags(event->buttons(), event->modifiers()), ToParent(pos));
  }
}

void CRichEditCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QPlainTextEdit::mouseReleaseEvent(event);
    return;
  }
  QPoint pos = event->position().toPoint();
  if (!textCursor().hasSelection()) {
    QTextCursor c(document());
    c.setPosition(std::clamp(m_nRClickChar, 0, document()->characterCount() - 1));
    pos = cursorRect(c).topLeft();
  }
  emit rButtonUp(KeyStateFlags(event->buttons(), event->modifiers()), ToParent(pos));
  event->accept();
}

void CRichEditCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    return;
  }
  // Passed on instead of selecting a word.
  const int index = cursorForPosition(event->position().toPoint()).position();
  PostMsgEvent(parentWidget(), UM_LOGDBLCLK, KeyStateFlags(event->buttons(), event->modifiers()),
               index);
  event->accept();
}

void CRichEditCtrlEx::keyPressEvent(QKeyEvent* event) {
  // As in a dialog's multi-line entry without want-return: Enter presses the default button,
  // Ctrl+Enter breaks the line.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
    event->ignore();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ControlModifier)) {
    insertPlainText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}
