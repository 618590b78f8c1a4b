/*
 * Runs the program as one instance per user. A named lock decides whether this start shows the
 * window or asks the running instance, over a local socket, to bring its window forward. The
 * instance that runs shows the main dialog modally, listens on the socket while the dialog lives,
 * and opens help as a box that does not block the window. The socket server and the window pointer
 * are cleared after exec returns.
 */
#include "app/DarnwickApp.h"

#include <QKeySequence>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QShortcut>

#include "ui/DarnwickDlg.h"

CDarnwickApp theApp;

const char CDarnwickApp::kInstanceLockName[] = "h_Darnwick_PrevInstance";

namespace {
const char kHelpText[] =
    "Darnwick は、フォルダーの中の HTML ファイルとスタイルシートをまとめて整形します。\n\n"
    "1. 「ディレクトリー選択」で変換するディレクトリーを選びます。\n"
    "2. 「変換するファイル名」にファイル名の一部（例: html）を入力します。\n"
    "3. サブディレクトリの中も変換するときは「サブディレクトリも変換」にチェックを入れます。\n"
    "4. 「変換」を押します。元のファイルは、選んだディレクトリーの中の "
    "back-$$日時 ディレクトリーにコピーされてから、HTML Tidy または CSSTidy で整形されます。\n\n"
    "変換中は「キャンセル」を押すと、いま変換しているファイルの後で止まります。\n"
    "一覧の行をダブルクリックすると、そのファイルを関連付けられたプログラムで開きます。";
}  // namespace

CDarnwickApp::~CDarnwickApp() = default;

// Empty when there is no user runtime folder; both sides then skip the socket.
std::string CDarnwickApp::RaiseSocketPath() {
  const std::string folder = platform::UserRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/Darnwick.raise";
}

bool CDarnwickApp::InitInstance() {
  m_hMutex = std::make_unique<platform::CNamedLock>(kInstanceLockName);
  // Busy means another process holds the lock; m_bRefused records this for WasRefused.
  if (m_hMutex->TryLock() == platform::LockState::Busy) {
    m_bRefused = true;
    m_hMutex.reset();
    AskRunningInstanceToRaise();
    return false;
  }
  // A lock that cannot be had at all (no runtime folder) does not stop the program: it runs
  // without the single-instance mark.

  CDarnwickDlg dlg(&m_pRunner);
  // This points at a stack object and is reset after exec, so RaiseMainWindow and OnHelp find null
  // once the dialog is gone.
  m_pMainWnd = &dlg;
  auto* help = new QShortcut(QKeySequence::HelpContents, &dlg);
  QObject::connect(help, &QShortcut::activated, &dlg, [this] { OnHelp(); });
  ListenForRaise();
  dlg.exec();
  delete m_pRaiseServer;
  m_pRaiseServer = nullptr;
  m_pMainWnd = nullptr;
  return false;
}

void CDarnwickApp::ListenForRaise() {
  const std::string path = RaiseSocketPath();
  // Only the lock holder listens, so a start without the lock never removes another instance's
  // socket.
  if (path.empty() || !m_hMutex || !m_hMutex->IsLocked()) return;
  // We hold the instance lock, so a socket left there belongs to an instance that has ended.
  const QString name = QString::fromLocal8Bit(path.c_str());
  QLocalServer::removeServer(name);
  m_pRaiseServer = new QLocalServer;
  m_pRaiseServer->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(m_pRaiseServer, &QLocalServer::newConnection, m_pRaiseServer, [this] {
    // A connection carries no data: connecting is the request, so each pending socket is simply
    // closed.
    while (QLocalSocket* socket = m_pRaiseServer->nextPendingConnection()) {
      socket->disconnectFromServer();
      socket->deleteLater();
    }
    RaiseMainWindow();
  });
  // When listening fails, the program runs on without answering raise requests.
  if (!m_pRaiseServer->listen(name)) {
    delete m_pRaiseServer;
    m_pRaiseServer = nullptr;
  }
}

void CDarnwickApp::AskRunningInstanceToRaise() {
  const std::string path = RaiseSocketPath();
  if (path.empty()) return;
  QLocalSocket socket;
  socket.connectToServer(QString::fromLocal8Bit(path.c_str()));
  // Waits at most one second; a failed connect leaves the running window as it is.
  if (socket.waitForConnected(1000)) socket.disconnectFromServer();
}

void CDarnwickApp::RaiseMainWindow() {
  if (!m_pMainWnd) return;
  // Only the minimized bit is cleared, so a maximized or full-screen state is kept.
  m_pMainWnd->setWindowState((m_pMainWnd->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  m_pMainWnd->show();
  m_pMainWnd->raise();
  m_pMainWnd->activateWindow();
}

void CDarnwickApp::OnHelp() {
  if (!m_pMainWnd) return;
  // Not modal for the program: a run goes on while the help is open.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Darnwick"),
                              QString::fromUtf8(kHelpText), QMessageBox::Ok, m_pMainWnd);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}
