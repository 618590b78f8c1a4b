// The output log on the real widget: where new text goes, what happens to the user's caret,
// selection, focus and view, the append lock, and what the mouse passes on.
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <thread>

#include "platform/lock.h"
#include "ui/QtMessages.h"
#include "ui/RichEditCtrlEx.h"
#include "ui/resource.h"

namespace {

// A parent that records the messages posted to it.
class CParent : public QWidget {
 public:
  // Holds the messages in arrival order; doubleClickIsPassedOnAndSelectsNoWord searches it for
  // UM_LOGDBLCLK.
  std::vector<platform::Message> posted;

 protected:
  // Takes each CMsgEvent, keeps a copy of its message in posted and returns true so the event goes
  // no further; any other event falls through to QWidget.
  bool event(QEvent* e) override {
    if (e->type() == CMsgEvent::EventType()) {
      posted.push_back(static_cast<CMsgEvent*>(e)->Msg());
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace

class LogTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_locks;
  // Owns the whole widget tree, so resetting it in cleanup also deletes the log and the "other"
  // widget as its Qt children, which leaves m_log dangling until the next MakeLog.
  std::unique_ptr<CParent> m_parent;
  CRichEditCtrlEx* m_log = nullptr;

  // Builds a fresh parent, a focusable sibling named "other" that tests look up by name to pull
  // focus away from the log, and the log itself, then shows and activates the parent so that
  // setFocus calls can take effect.
  CRichEditCtrlEx* MakeLog() {
    m_parent = std::make_unique<CParent>();
    m_parent->resize(400, 300);
    auto* focusTaker = new QWidget(m_parent.get());
    focusTaker->setFocusPolicy(Qt::StrongFocus);
    focusTaker->setObjectName("other");
    // The lock name "log-test" and the temporary folder match the CNamedLock opened in
    // appendsWaitForTheLockHolder, so both contend for the same lock.
    m_log = new CRichEditCtrlEx(m_parent.get(), "log-test", m_locks.path().toStdString());
    m_log->setGeometry(10, 20, 300, 150);
    m_log->PreSubclassWindow();
    m_parent->show();
    m_parent->activateWindow();
    return m_log;
  }

 private slots:
  // Every slot starts from a new log, so text, caret and focus never carry over between slots.
  void init() { MakeLog(); }
  void cleanup() { m_parent.reset(); }

  // The caret is placed at 4, inside "first line"; after the append it is still at 4 with no
  // selection, and each CRLF shows as a single newline in the plain text.
  void appendGoesToTheEndAndKeepsACaretInTheMiddle() {
    m_log->AppendText("first line\r\n", 0);
    m_log->AppendText("second line\r\n", 0);
    QTextCursor c = m_log->textCursor();
    c.setPosition(4);
    m_log->setTextCursor(c);
    m_log->AppendText("third\r\n", 0);
    QCOMPARE(m_log->toPlainText(), QStringLiteral("first line\nsecond line\nthird\n"));
    QCOMPARE(m_log->textCursor().position(), 4);
    QVERIFY(!m_log->textCursor().hasSelection());
  }

  // Selects 3..7 with the anchor first at 3 and then at 7; in both passes the append leaves a
  // plain caret at 3, the lower end, so the direction of the selection does not matter.
  void aSelectionBecomesACaretAtItsStartAndTheFocusStays() {
    m_log->AppendText("0123456789\r\n", 0);
    m_log->setFocus();
    QTRY_VERIFY(m_log->hasFocus());
    for (bool backwards : {false, true}) {
      QTextCursor c = m_log->textCursor();
      c.setPosition(backwards ? 7 : 3);
      c.setPosition(backwards ? 3 : 7, QTextCursor::KeepAnchor);
      m_log->setTextCursor(c);
      m_log->AppendText("more\r\n", 0);
      QVERIFY(!m_log->textCursor().hasSelection());
      QCOMPARE(m_log->textCursor().position(), 3);
      QVERIFY(m_log->hasFocus());
    }
    QVERIFY(m_log->toPlainText().endsWith(QStringLiteral("more\nmore\n")));
  }

  // The end is read before the second append, so the caret is expected to stay at the old end
  // rather than follow the new text.
  void aCaretAtTheEndStaysWhereTheTextEnded() {
    m_log->AppendText("abc\r\n", 0);
    m_log->moveCursor(QTextCursor::End);
    const int end = m_log->textCursor().position();
    m_log->AppendText("def\r\n", 0);
    QCOMPARE(m_log->textCursor().position(), end);
  }

  void theFocusElsewhereStaysElsewhere() {
    QWidget* other = m_parent->findChild<QWidget*>("other");
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    m_log->AppendText("x\r\n", 0);
    QVERIFY(other->hasFocus());
  }

  // Two hundred lines make the range exceed 100; processEvents lets the layout update the scroll
  // bar before its value is read.
  void theViewFollowsAtTheEndAndStaysWhenScrolledUp() {
    QScrollBar* bar = m_log->verticalScrollBar();
    for (int i = 0; i < 200; ++i) m_log->AppendText("line " + std::to_string(i) + "\r\n", 0);
    QCoreApplication::processEvents();
    QVERIFY(bar->maximum() > 100);
    QCOMPARE(bar->value(), bar->maximum());
    m_log->AppendText("one more\r\n", 0);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled up, also with the caret at the end of the text: the view stays.
    m_log->moveCursor(QTextCursor::End);
    bar->setValue(10);
    // The maximum is taken so the later check can prove the text grew while the value stayed at
    // 10.
    const int max = bar->maximum();
    for (int i = 0; i < 20; ++i) m_log->AppendText("later\r\n", 0);
    QCoreApplication::processEvents();
    QVERIFY(bar->maximum() > max);
    QCOMPARE(bar->value(), 10);

    // Back at the end, it follows again.
    bar->setValue(bar->maximum());
    m_log->AppendText("follow\r\n", 0);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
  }

  void colouredTextAndTheAutomaticColour() {
    m_log->AppendText("plain\r\n", 0);
    m_log->AppendText("red\r\n", 0x0000FF);
    m_log->AppendText("plain again\r\n", 0);
    QTextBlock block = m_log->document()->begin();
    // Reads the format of the first fragment in a block; colour 0 must leave no foreground
    // property set, as the first and third blocks show.
    auto formatOf = [](const QTextBlock& b) { return b.begin().fragment().charFormat(); };
    QVERIFY(!formatOf(block).hasProperty(QTextFormat::ForegroundBrush));
    block = block.next();
    QCOMPARE(formatOf(block).foreground().color(), QColor(255, 0, 0));
    block = block.next();
    QVERIFY(!formatOf(block).hasProperty(QTextFormat::ForegroundBrush));
  }

  void undecodableBytesShowAsReplacementCharacters() {
    m_log->AppendText(std::string("a\xff") + "b\xe3\x81" + std::string(1, '\0') + "c\r\n", 0);
    // Nothing is cut: every byte after the bad ones is still there.
    const QString text = m_log->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("a\uFFFDb\uFFFD")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("\uFFFDc\n")));
    // Skips the three leading characters and the trailing "c" plus newline, so it holds the whole
    // run from the second replacement character onward, and each character in it must be a
    // replacement.
    const QString between = text.mid(3, text.size() - 5);
    QVERIFY(!between.isEmpty());
    for (QChar ch : between) QCOMPARE(ch, QChar(QChar::ReplacementCharacter));
  }

  void theSelectionIsHiddenWhileUnfocused() {
    m_log->AppendText("selected text here\r\n", 0);
    QTextCursor c = m_log->textCursor();
    c.setPosition(0);
    c.setPosition(13, QTextCursor::KeepAnchor);
    m_log->setTextCursor(c);
    // The Active highlight colour is what a focused selection would paint, so finding none of its
    // pixels in the viewport grab means the selection is hidden.
    const QColor highlight = m_log->palette().color(QPalette::Active, QPalette::Highlight);
    auto showsHighlight = [&] {
      const QImage image = m_log->viewport()->grab().toImage();
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixelColor(x, y) == highlight) return true;
        }
      }
      return false;
    };
    m_log->setFocus();
    QTRY_VERIFY(m_log->hasFocus());
    QVERIFY(showsHighlight());
    m_parent->findChild<QWidget*>("other")->setFocus();
    QTRY_VERIFY(!m_log->hasFocus());
    // The selection is still in the cursor even though it is no longer drawn.
    QVERIFY(m_log->textCursor().hasSelection());
    QVERIFY(!showsHighlight());
  }

  void appendsWaitForTheLockHolder() {
    platform::CNamedLock other("log-test", m_locks.path().toStdString());
    QCOMPARE(other.Lock(), platform::LockState::Taken);
    // Releases the lock after 300 ms; the 250 ms bound leaves some margin for timer slack while
    // still proving that AppendText blocked.
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other.Unlock();
    });
    const auto t0 = std::chrono::steady_clock::now();
    m_log->AppendText("after the lock\r\n", 0);
    const auto waited = std::chrono::steady_clock::now() - t0;
    releaser.join();
    QVERIFY(waited >= std::chrono::milliseconds(250));
    QVERIFY(m_log->toPlainText().contains(QStringLiteral("after the lock")));
    // The lock is free again after the append.
    QCOMPARE(other.TryLock(), platform::LockState::Taken);
  }

  void withoutALockFileTheTextStillArrives() {
    // The lock folder cannot exist and there is no parent; the append must still store the text.
    CRichEditCtrlEx log(nullptr, "log-test", "/nonexistent/darnwick-locks");
    log.AppendText("kept\r\n", 0);
    QCOMPARE(log.toPlainText(), QStringLiteral("kept\n"));
  }

  void doubleClickIsPassedOnAndSelectsNoWord() {
    m_log->AppendText("hello world\r\n", 0);
    // Twenty pixels to the right of the centre of the first line's caret rectangle lands inside
    // "hello", where a double click would normally select a word.
    const QPoint at =
        m_log->cursorRect(QTextCursor(m_log->document()->findBlockByNumber(0))).center() +
        QPoint(20, 0);
    const int index = m_log->cursorForPosition(at).position();
    QTest::mouseDClick(m_log->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // The message is posted rather than sent, so it reaches CParent::event only once the posted
    // events are delivered.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!m_log->textCursor().hasSelection());
    const auto it = std::find_if(m_parent->posted.begin(), m_parent->posted.end(),
                                 [](const platform::Message& m) { return m.id == UM_LOGDBLCLK; });
    QVERIFY(it != m_parent->posted.end());
    // lParam carries the character index under the click, computed before the click.
    QCOMPARE(int(it->lParam), index);
    QVERIFY(it->wParam & 0x0008);  // MK_CONTROL
  }

  void clicksReachTheParentInItsCoordinates() {
    m_log->AppendText("abc\r\ndef\r\n", 0);
    QSignalSpy down(m_log, &CRichEditCtrlEx::lButtonDown);
    QSignalSpy up(m_log, &CRichEditCtrlEx::rButtonUp);
    const QPoint at(15, 8);
    QTest::mouseClick(m_log->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(down.count(), 1);
    // The second signal argument is the click point mapped from viewport to parent coordinates.
    QCOMPARE(down.at(0).at(1).toPoint(), m_log->viewport()->mapTo(m_parent.get(), at));

    // A right click without a selection reports where the pressed character is.
    const QPoint second =
        m_log->cursorRect(QTextCursor(m_log->document()->findBlockByNumber(1))).center();
    QTest::mousePress(m_log->viewport(), Qt::RightButton, Qt::NoModifier, second);
    // The character index is recorded at press time, before the release.
    const int pressed = m_log->m_nRClickChar;
    QCOMPARE(pressed, m_log->cursorForPosition(second).position());
    // The release is 40 pixels lower, yet the reported point is the top-left of the pressed
    // character's cursor rectangle in parent coordinates, not the release point.
    QTest::mouseRelease(m_log->viewport(), Qt::RightButton, Qt::NoModifier, second + QPoint(0, 40));
    QCOMPARE(up.count(), 1);
    QTextCursor c(m_log->document());
    c.setPosition(pressed);
    QCOMPARE(up.at(0).at(1).toPoint(),
             m_log->viewport()->mapTo(m_parent.get(), m_log->cursorRect(c).topLeft()));
  }
};

// Creates the application object and runs each private slot, calling init before it and cleanup
// after it.
QTEST_MAIN(LogTest)
#include "log_test.moc"
