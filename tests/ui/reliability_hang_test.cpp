// A cleaner that never ends, seen from the window: the window keeps answering, Cancel is
// taken but waits for the file under way, closing stays refused, and once the cleaner is
// gone the run stops without starting another file. Darnwick sets no time limit of its own.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "ui/DarnwickDlg.h"
#include "ui/resource.h"

class ReliabilityHangTest : public QObject {
  Q_OBJECT

 private slots:
  void aCleanerThatNeverEndsKeepsTheWindowAnsweringAndClosingRefused() {
    QTemporaryDir tmp;
    const QString site = tmp.filePath("site");
    QDir().mkpath(site);
    const QByteArray page = "<p>page";
    for (const char* name : {"a.html", "b.html", "c.html"}) {
      QFile f(site + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(page);
    }
    const QString cleaners = tmp.filePath("cleaners");
    QDir().mkpath(cleaners);
    for (const char* name : {"tidy", "csstidy"}) {
      QVERIFY(QFile::link(QStringLiteral(DARNWICK_TEST_HELPERS_DIR "/reliability_cleaner"),
                          cleaners + "/" + name));
    }
    const QString pidFile = tmp.filePath("cleaner.pid");
    qputenv("DARNWICK_RELIABILITY_MODE", "hang");
    qputenv("DARNWICK_RELIABILITY_PIDFILE", QFile::encodeName(pidFile));

    CProcessRunner* runner = nullptr;
    CDarnwickDlg dlg(&runner);
    dlg.SetCleanerFolder(cleaners.toStdString());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* convert = static_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FOLDER))->setText(site);
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILENAME))->setText("html");

    // Everything below happens inside the run, from a timer the run's own pump serves.
    enum { Waiting, Watching, Done } phase = Waiting;
    QElapsedTimer clock, sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    bool closeRefused = false, cancelTaken = false, heldAfterCancel = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!dlg.m_bConverting) return;
      if (phase == Waiting) {
        if (!dlg.m_log->toPlainText().contains(QStringLiteral("hanging on"))) return;
        phase = Watching;
        clock.start();
        sinceTick.start();
        // Closing is refused while the cleaner hangs.
        dlg.close();
        dlg.reject();
        closeRefused = dlg.isVisible();
        QTest::mouseClick(convert, Qt::LeftButton);  // Cancel
        cancelTaken = convert->text() == QStringLiteral("キャンセル");
        return;
      }
      if (phase != Watching) return;
      longestGap = std::max(longestGap, sinceTick.restart());
      ++ticks;
      if (clock.elapsed() < 1500) return;
      // A second and a half after Cancel the run still waits for the cleaner.
      heldAfterCancel = dlg.m_bConverting && dlg.isVisible();
      phase = Done;
      long pid = 0;
      std::ifstream(QFile::encodeName(pidFile).constData()) >> pid;
      if (pid > 0) kill(pid_t(pid), SIGKILL);
    });
    timer.start();
    QElapsedTimer whole;
    whole.start();
    QTest::mouseClick(convert, Qt::LeftButton);  // returns when the run has ended
    timer.stop();
    qunsetenv("DARNWICK_RELIABILITY_MODE");
    qunsetenv("DARNWICK_RELIABILITY_PIDFILE");

    QCOMPARE(int(phase), int(Done));
    QVERIFY(closeRefused);
    QVERIFY(cancelTaken);
    QVERIFY(heldAfterCancel);
    // The window answered all along: its timer kept firing, with no long stall.
    QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    qInfo(
        "while the cleaner hung: %d timer ticks in 1.5 s, longest gap %lld ms; run ended "
        "%lld ms after it started",
        ticks, longestGap, whole.elapsed());
    // One file tried, none after it; the hung file kept its contents and has its backup.
    QCOMPARE(dlg.m_list->GetItemCount(), 1);
    QCOMPARE(convert->text(), QStringLiteral("変換"));
    for (const char* name : {"a.html", "b.html", "c.html"}) {
      QFile f(site + "/" + name);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), page);
    }
    const QStringList backups =
        QDir(site).entryList({QStringLiteral("back-$$*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(QDir(site + "/" + backups[0]).entryList(QDir::Files).size(), 1);
    QVERIFY(dlg.close());
  }
};

QTEST_MAIN(ReliabilityHangTest)
#include "reliability_hang_test.moc"
