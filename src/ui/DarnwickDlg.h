// The main window: the search entries, 変換/キャンセル, the status, the list of converted
// files and the output log. A conversion run executes inside the 変換 handler and keeps the
// window alive by dispatching the event loop's messages itself.
#pragma once

#include <QDialog>
#include <QIcon>
#include <map>
#include <string>

#include "engine/FileFinder.h"
#include "platform/messages.h"
#include "ui/DlgRules.h"
#include "ui/ListCtrl.h"
#include "ui/QtMessages.h"
#include "ui/RichEditCtrlEx.h"

class CProcessRunner;
class QLabel;
class QPushButton;

using LRESULT = std::intptr_t;

class CDarnwickDlg : public QDialog, public platform::CMsgTarget {
  Q_OBJECT
 public:
  // ppRunner: the application's current-runner slot, which OnFinishedMessage clears.
  explicit CDarnwickDlg(CProcessRunner** ppRunner, QWidget* parent = nullptr);
  ~CDarnwickDlg() override;

  // Callable from any thread: the message arrives on the UI thread's event loop.
  bool PostMessage(unsigned id, platform::WPARAM wParam, platform::LPARAM lParam) override;

  // Data exchange: true copies the controls into the members, false the members into them.
  bool UpdateData(bool saveAndValidate = true);

  // The conversion run.
  void OnConvert();
  static void FinderProgressProc(CFileFinder* finder, int code, void* userData);
  void AddFileRow(const char* path);
  void ShowStatus(int count, const char* folder);

  // Handlers.
  void OnBrowse();
  void OnDblclkFileList();
  LRESULT OnLineMessage(platform::WPARAM wParam, platform::LPARAM lParam);
  LRESULT OnFinishedMessage(platform::WPARAM wParam, platform::LPARAM lParam);
  // Esc, the close box, the window menu's Close: ignored during a run.
  void OnCancel();
  void reject() override;

  QWidget* GetDlgItem(int id) const;
  QString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const QString& text);

  // Where the cleaners are looked for first; empty (the default): the program's own folder.
  void SetCleanerFolder(const std::string& folder);
  // The pixel rectangle of a template rectangle under this window's font.
  DlgRect MapDialogRect(const DlgRect& units) const;
  DialogBaseUnits BaseUnits() const { return m_baseUnits; }

  // Members, as the window's users know them.
  CListCtrl* m_list = nullptr;
  int m_bSubfolders = 1;
  std::string m_strFileName;
  std::string m_strFolder;
  CRichEditCtrlEx* m_log = nullptr;
  QIcon m_hIcon;
  std::vector<QIcon> m_imageList;
  bool m_bConverting = false;
  CFileFinder m_finder;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void OnInitDialog();
  void DoDataExchange(bool saveAndValidate);
  void OnSize(int clientWidth);
  void OnGetMinMaxInfo();
  void UpdateHost();

  CProcessRunner** m_ppRunner;
  CQtMessagePump m_pump;
  std::string m_strCleanerFolder;
  DialogBaseUnits m_baseUnits;
  CMinTrackSize m_minTrack;
  std::map<int, QWidget*> m_items;
};
