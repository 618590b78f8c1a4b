// The application object: one running instance per user login, the main window run as a
// modal dialog, the current-runner slot the conversion waits on.
#pragma once

#include <memory>
#include <string>

#include "platform/lock.h"

class CDarnwickDlg;
class CProcessRunner;
class QLocalServer;

class CDarnwickApp {
 public:
  CDarnwickApp() = default;
  ~CDarnwickApp();
  CDarnwickApp(const CDarnwickApp&) = delete;
  CDarnwickApp& operator=(const CDarnwickApp&) = delete;

  // Runs the program: false in every case, and the process ends when it returns. A start
  // while another instance of the same user runs brings that instance's window to the front
  // and ends at once without a window.
  bool InitInstance();
  // True when the last InitInstance found another instance running.
  bool WasRefused() const { return m_bRefused; }

  // The single-instance lock, held for the life of the process.
  std::unique_ptr<platform::CNamedLock> m_hMutex;
  // The runner of the cleaner that runs now, or null; not owned.
  CProcessRunner* m_pRunner = nullptr;
  // The main window while it exists.
  CDarnwickDlg* m_pMainWnd = nullptr;

  // The name of the single-instance lock.
  static const char kInstanceLockName[];
  // Where a refused start asks the running instance to show itself.
  static std::string RaiseSocketPath();

 private:
  void ListenForRaise();
  static void AskRunningInstanceToRaise();
  void RaiseMainWindow();
  void OnHelp();

  QLocalServer* m_pRaiseServer = nullptr;
  bool m_bRefused = false;
};

extern CDarnwickApp theApp;
