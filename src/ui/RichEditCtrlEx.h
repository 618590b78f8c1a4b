// The output log: a plain-text pane that takes character formats. Every append is
// serialised by a lock shared by name among the user's processes and leaves the user's
// caret, selection and focus as they were; its mouse clicks are passed on to the parent.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/lock.h"

// A red-green-blue colour value: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

class CRichEditCtrlEx : public QPlainTextEdit {
  Q_OBJECT
 public:
  // lockName and lockFolder: the append lock (tests give their own).
  explicit CRichEditCtrlEx(QWidget* parent = nullptr,
                           const std::string& lockName = "richedit mutext",
                           const std::string& lockFolder = platform::UserRuntimeFolder());

  // Appends text (bytes in the code page, see SetCodePage) at the end, in the colour; 0 is
  // the automatic colour of the pane's palette.
  void AppendText(std::string_view text, COLORREF color);
  // Hides the selection whenever the pane does not have the focus.
  void PreSubclassWindow();
  // The code page of the text given to AppendText; 0: the process's.
  void SetCodePage(unsigned codePage) { m_codePage = codePage; }

  // Index of the character under the pointer at the last right-button press.
  int m_nRClickChar = 0;

  // Win32 key-state flags (MK_*) for a mouse event's buttons and modifiers.
  static unsigned KeyStateFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

 signals:
  // Sent after the pane has handled a left click itself; pos in the parent's coordinates.
  void lButtonDown(unsigned keyFlags, QPoint pos);
  // Sent instead of the pane handling a right-button release.
  void rButtonUp(unsigned keyFlags, QPoint pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPoint ToParent(QPoint pos) const;
  void FollowOutput();

  platform::CNamedLock m_lock;
  unsigned m_codePage = 0;
  bool m_bFollowPending = false;
};
