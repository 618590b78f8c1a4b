// The application object: one instance per user login, the main window's life, help, and
// a second start of the real program refused while the first runs.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/DarnwickApp.h"
#include "platform/lock.h"
#include "ui/DarnwickDlg.h"

class AppTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_runtime;

  QProcessEnvironment ProgramEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    return env;
  }

  // Starts the built program; returns once it listens for a second start.
  bool StartProgram(QProcess& program, const QString& workingDirectory = DARNWICK_BIN_DIR) {
    program.setProcessEnvironment(ProgramEnvironment());
    program.setProgram(QStringLiteral(DARNWICK_BIN_DIR "/Darnwick"));
    program.setWorkingDirectory(workingDirectory);
    program.start();
    if (!program.waitForStarted(10000)) return false;
    for (int i = 0; i < 200; ++i) {
      QLocalSocket probe;
      probe.connectToServer(QString::fromStdString(CDarnwickApp::RaiseSocketPath()));
      if (probe.waitForConnected(100)) return true;
      if (program.state() != QProcess::Running) return false;
      QTest::qWait(50);
    }
    return false;
  }

 private slots:
  void initTestCase() {
    // Our own runtime folder: a Darnwick the user runs must not meet these tests.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QCOMPARE(QString::fromStdString(platform::UserRuntimeFolder()), m_runtime.path());
  }

  void theWindowRunsUntilItClosesAndLetsTheLockGo() {
    CDarnwickApp app;
    bool sawWindow = false, runnerIdle = false;
    QTimer::singleShot(100, [&] {
      sawWindow = app.m_pMainWnd && app.m_pMainWnd->isVisible();
      runnerIdle = app.m_pRunner == nullptr;
      // A second instance's lock cannot be had while this one runs.
      platform::CNamedLock other(CDarnwickApp::kInstanceLockName);
      QCOMPARE(other.TryLock(), platform::LockState::Busy);
      if (app.m_pMainWnd) app.m_pMainWnd->reject();
    });
    QVERIFY(!app.InitInstance());
    QVERIFY(sawWindow);
    QVERIFY(runnerIdle);
    QVERIFY(!app.WasRefused());
    QVERIFY(app.m_pMainWnd == nullptr);
    QVERIFY(app.m_pRunner == nullptr);
    // Ended: the next start may run (the lock goes with the process, or here the object).
    app.m_hMutex.reset();
    platform::CNamedLock next(CDarnwickApp::kInstanceLockName);
    QCOMPARE(next.TryLock(), platform::LockState::Taken);
  }

  void aStartWhileAnotherRunsEndsAtOnceWithoutAWindow() {
    platform::CNamedLock running(CDarnwickApp::kInstanceLockName);
    QCOMPARE(running.TryLock(), platform::LockState::Taken);
    CDarnwickApp app;
    QObject guard;  // a window that should not be there is closed, but only within this test
    QTimer::singleShot(5000, &guard, [&] {
      if (app.m_pMainWnd) app.m_pMainWnd->reject();
    });
    QVERIFY(!app.InitInstance());
    QVERIFY(app.WasRefused());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void aRefusedStartBringsTheRunningWindowToTheFront() {
    CDarnwickApp app;
    bool raised = false;
    QTimer::singleShot(100, [&] {
      app.m_pMainWnd->showMinimized();
      QTRY_VERIFY(app.m_pMainWnd->isMinimized());
      QLocalSocket second;
      second.connectToServer(QString::fromStdString(CDarnwickApp::RaiseSocketPath()));
      QVERIFY(second.waitForConnected(2000));
      QTRY_VERIFY(!app.m_pMainWnd->isMinimized());
      raised = app.m_pMainWnd->isVisible();
      app.m_pMainWnd->reject();
    });
    app.InitInstance();
    QVERIFY(raised);
  }

  void f1ShowsHelpInJapanese() {
    CDarnwickApp app;
    QString help;
    QTimer::singleShot(100, [&] {
      QTest::keyClick(app.m_pMainWnd, Qt::Key_F1);
      QTRY_VERIFY(app.m_pMainWnd->findChild<QMessageBox*>());
      auto* box = app.m_pMainWnd->findChild<QMessageBox*>();
      help = box->text();
      // The help is no modal loop of its own: the window stays usable behind it.
      QVERIFY(box->isVisible());
      QVERIFY(!box->isModal());
      box->close();
      app.m_pMainWnd->reject();
    });
    app.InitInstance();
    QVERIFY2(help.contains(QStringLiteral("変換")), qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("キャンセル")));
  }

  void theRealProgramRunsOncePerUser() {
    QProcess first;
    QVERIFY(StartProgram(first));

    // A second start ends at once, without a window and without error.
    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment());
    second.setWorkingDirectory(QStringLiteral(DARNWICK_BIN_DIR));
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(DARNWICK_BIN_DIR "/Darnwick"), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(first.state(), QProcess::Running);

    // However the first one ends, its lock goes with it and the next start runs.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    QVERIFY(StartProgram(third));
    third.kill();
    QVERIFY(third.waitForFinished(10000));
  }

  // The cleaners read their settings from the working directory: started where they are
  // not, the program works in its own folder, where they are; started where they are, it
  // stays there.
  void theProgramWorksWhereTheCleanersSettingsAre() {
    QTemporaryDir without, with;
    for (const char* name : {"htmltidy.cfg", "ccvformat.tpl"}) {
      QVERIFY(QFile::copy(QStringLiteral(DARNWICK_BIN_DIR "/") + name, with.filePath(name)));
    }
    const struct {
      QString startedIn, worksIn;
    } cases[] = {{without.path(), QStringLiteral(DARNWICK_BIN_DIR)}, {with.path(), with.path()}};
    for (const auto& c : cases) {
      QProcess program;
      QVERIFY(StartProgram(program, c.startedIn));
      const QString cwd =
          QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.processId())).symLinkTarget();
      program.kill();
      QVERIFY(program.waitForFinished(10000));
      QCOMPARE(cwd, QDir(c.worksIn).canonicalPath());
    }
  }
};

QTEST_MAIN(AppTest)
#include "app_test.moc"
