/*
 * Builds the main window from the dialog template and runs a conversion inside the 変換 handler. The
 * constructor sets the font, measures the dialog base units from it, sizes the window and creates
 * one widget per template control. OnInitDialog then fills the controls from the members and
 * connects the file finder. OnConvert calls m_finder.FindFiles, which blocks, and
 * FinderProgressProc dispatches pending events after each callback, so a second click on IDOK
 * during a run re-enters OnConvert with m_bConverting set and stops the search. The runner's
 * messages arrive through event(): UPM_LINE goes to the log and UPM_FINISHED clears the runner
 * slot.
 */
#include "ui/DarnwickDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "engine/ConversionRun.h"
#include "process/Messages.h"
#include "ui/resource.h"

namespace {

// Decodes with code page 0, the same page DoDataExchange passes to EncodeCodePage, so member
// strings round-trip through the controls.
QString FromLocal(std::string_view bytes) {
  return DecodeCodePage(bytes, 0);
}

// The Japanese texts of the template are narrower in the font it was drawn for than in the
// fonts we have; a text that does not fit its control is condensed rather than cut off.
void CondenseToFit(QWidget* widget, const QString& text, int room) {
  QFont font = widget->font();
  // Resetting the stretch first makes the measurement use the natural width, even when this widget
  // was condensed by an earlier fit.
  font.setStretch(QFont::Unstretched);
  const int need = QFontMetrics(font).horizontalAdvance(text);
  // The stretch percentage is room over need, with 60 as the floor. For example, room 80 and need
  // 100 give 80, while room 40 and need 100 give 60. A room of 0 or less leaves the font
  // unstretched.
  if (room > 0 && need > room) font.setStretch(std::max(60, 100 * room / need));
  widget->setFont(font);
}

void FitControlText(QWidget* widget, const QString& text) {
  QStyle* style = widget->style();
  // Room is the widget width less what the style spends beside the text: both button margins, or a
  // check box's indicator, label spacing and 2 more pixels. Labels get their full width.
  int room = widget->width();
  if (qobject_cast<QPushButton*>(widget)) {
    room -= 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
  } else if (qobject_cast<QCheckBox*>(widget)) {
    room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
            style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) + 2;
  } else if (!qobject_cast<QLabel*>(widget)) {
    // Edits, group boxes, the list and the log keep their font untouched.
    return;
  }
  CondenseToFit(widget, text, room);
}

// The wait cursor for the life of a scope.
struct CWaitCursor {
  CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
  // Override cursors stack, so a copy would restore the cursor one time too many.
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace

CDarnwickDlg::CDarnwickDlg(CProcessRunner** ppRunner, QWidget* parent)
    : QDialog(parent), m_ppRunner(ppRunner) {
  // The order of steps matters. The font comes first, the base units are measured from it,
  // MapDialogRect needs those units, and CreateControls must run before OnInitDialog because the
  // latter uses GetDlgItem, m_list and m_log.
  const DlgTemplate& tmpl = DarnwickDialogTemplate();
  // A window of its own with a taskbar button, a sizing frame, minimise and maximise boxes.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  setWindowTitle(QString::fromUtf8(tmpl.caption));

  // The template's font is a Japanese UI font at 9 points; here the CJK fonts of the desktop.
  QFont font;
  // The families are tried in order as fallbacks. The size is the template's point size.
  font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                    QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"),
                    QStringLiteral("TakaoGothic")});
  font.setPointSize(tmpl.pointSize);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  setFont(font);
  const QFontMetrics metrics(font);
  // The base units come from the 52-letter advance. An advance of 364 gives 364/26 = 14, then
  // (14+1)/2 = 7 pixels per four horizontal dialog units. cy is the font's full height, per eight
  // vertical units.
  m_baseUnits.cx = AverageCharWidth(metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
  m_baseUnits.cy = metrics.height();

  // The largest image starts the icon and the smaller ones are added, so Qt can pick the closest
  // size for each place it draws the icon.
  m_hIcon = QIcon(QStringLiteral(":/darnwick/darnwick-128.png"));
  m_hIcon.addFile(QStringLiteral(":/darnwick/darnwick-16.png"));
  m_hIcon.addFile(QStringLiteral(":/darnwick/darnwick-32.png"));
  m_hIcon.addFile(QStringLiteral(":/darnwick/darnwick-48.png"));

  // The template rectangle's w and h are the client size in dialog units, mapped to pixels here.
  const DlgRect client = MapDialogRect(tmpl.rect);
  resize(client.w, client.h);
  CreateControls();
  OnInitDialog();
}

CDarnwickDlg::~CDarnwickDlg() = default;

DlgRect CDarnwickDlg::MapDialogRect(const DlgRect& units) const {
  return ::MapDialogRect(units, m_baseUnits);
}

void CDarnwickDlg::CreateControls() {
  QWidget* previousTabStop = nullptr;
  // Widgets are created in template order, which also sets the tab order. The template has exactly
  // one ListView and one RichEdit, so m_list and m_log are each assigned once.
  for (const CtlTemplate& ctl : DarnwickDialogTemplate().controls) {
    const QString text = QString::fromUtf8(ctl.text);
    QWidget* widget = nullptr;
    switch (ctl.kind) {
      case CtlKind::Edit:
        widget = new QLineEdit(this);
        break;
      case CtlKind::PushButton:
      case CtlKind::DefPushButton: {
        auto* button = new QPushButton(text, this);
        if (ctl.kind == CtlKind::DefPushButton) button->setDefault(true);
        widget = button;
        break;
      }
      case CtlKind::CheckBox:
        widget = new QCheckBox(text, this);
        break;
      case CtlKind::ListView:
        m_list = new CListCtrl(this);
        widget = m_list;
        break;
      case CtlKind::GroupBox:
        widget = new QGroupBox(text, this);
        break;
      case CtlKind::Static: {
        auto* label = new QLabel(text, this);
        // The status label wraps and aligns to the top, and it is left out of FitControlText, so
        // long status texts wrap instead of being condensed.
        if (ctl.id == IDC_STATUS) {
          label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
          label->setWordWrap(true);
        } else {
          label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        widget = label;
        break;
      }
      case CtlKind::RichEdit:
        m_log = new CRichEditCtrlEx(this);
        widget = m_log;
        break;
    }
    const DlgRect r = MapDialogRect(ctl.rect);
    widget->setGeometry(r.x, r.y, r.w, r.h);
    // Controls without a tab stop, such as labels and group boxes, never take the focus.
    widget->setFocusPolicy(ctl.tabStop ? Qt::StrongFocus : Qt::NoFocus);
    if (ctl.id != IDC_STATUS) FitControlText(widget, text);
    // Group boxes only frame the controls around them: keep them below, out of the way of
    // the mouse.
    if (ctl.kind == CtlKind::GroupBox) widget->lower();
    if (ctl.tabStop) {
      // Each tab stop is chained after the previous one, which reproduces the template order.
      if (previousTabStop) setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    }
    // IDC_STATIC is shared by several labels and group boxes, so none of them is registered.
    // GetDlgItem(IDC_STATIC) therefore returns nullptr, and every other id maps to exactly one
    // widget.
    if (ctl.id != IDC_STATIC) {
      widget->setObjectName(QStringLiteral("IDC_%1").arg(ctl.id));
      m_items[ctl.id] = widget;
    }
  }

  // The static_casts rely on the template making IDOK and IDC_BROWSE push buttons.
  connect(static_cast<QPushButton*>(GetDlgItem(IDOK)), &QPushButton::clicked, this,
          [this] { OnConvert(); });
  connect(static_cast<QPushButton*>(GetDlgItem(IDC_BROWSE)), &QPushButton::clicked, this,
          [this] { OnBrowse(); });
  connect(m_list, &CListCtrl::dblclk, this, [this] { OnDblclkFileList(); });
}

void CDarnwickDlg::OnInitDialog() {
  // This pushes the member defaults into the controls: m_bSubfolders 1 checks the box, and the
  // empty strings clear both edits.
  DoDataExchange(false);
  setWindowIcon(m_hIcon);
  m_imageList = {QIcon(QStringLiteral(":/darnwick/file-16.png"))};
  const auto& columns = FileListColumns();
  // Each column is inserted at an index equal to the current column count, so the columns are
  // appended in table order.
  for (int col = 0; col < int(columns.size()); ++col) {
    m_list->InsertColumn(col, QString::fromUtf8(columns[size_t(col)].heading),
                         columns[size_t(col)].width);
  }
  m_list->SetImageList(m_imageList);
  m_log->PreSubclassWindow();
  // The dialog itself is the callback's userData, which FinderProgressProc casts back.
  m_finder.SetCallback(&CDarnwickDlg::FinderProgressProc, this);
  UpdateHost();
  GetDlgItem(IDC_FOLDER)->setFocus();
}

void CDarnwickDlg::UpdateHost() {
  // A fresh host is built on every call, so a folder set through SetCleanerFolder replaces the
  // previous one in the finder.
  CConversionHost host;
  host.pMainWnd = this;
  host.pPump = &m_pump;
  host.ppRunner = m_ppRunner;
  host.strAppFolder = m_strCleanerFolder;
  m_finder.SetHost(host);
}

void CDarnwickDlg::SetCleanerFolder(const std::string& folder) {
  m_strCleanerFolder = folder;
  UpdateHost();
}

QWidget* CDarnwickDlg::GetDlgItem(int id) const {
  const auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

QString CDarnwickDlg::GetDlgItemText(int id) const {
  QWidget* item = GetDlgItem(id);
  // QPushButton and QCheckBox both match the QAbstractButton test. An unknown id gives a null
  // item, no cast matches and the result is an empty string.
  if (auto* edit = qobject_cast<QLineEdit*>(item)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(item)) return label->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(item)) return text->toPlainText();
  return {};
}

void CDarnwickDlg::SetDlgItemText(int id, const QString& text) {
  QWidget* item = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(item)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
    // Buttons are refitted because their caption changes between 変換 and キャンセル. Labels, including
    // the status, are not refitted.
    button->setText(text);
    FitControlText(button, text);
  } else if (auto* label = qobject_cast<QLabel*>(item)) {
    label->setText(text);
  }
}

// No validation happens here, so the result is always true.
bool CDarnwickDlg::UpdateData(bool saveAndValidate) {
  DoDataExchange(saveAndValidate);
  return true;
}

void CDarnwickDlg::DoDataExchange(bool saveAndValidate) {
  auto* subfolders = static_cast<QCheckBox*>(GetDlgItem(IDC_SUBFOLDERS));
  auto* fileName = static_cast<QLineEdit*>(GetDlgItem(IDC_FILENAME));
  auto* folder = static_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER));
  if (saveAndValidate) {
    // The three check states map to 0, 1 and 2 in m_bSubfolders.
    switch (subfolders->checkState()) {
      case Qt::Unchecked:
        m_bSubfolders = 0;
        break;
      case Qt::Checked:
        m_bSubfolders = 1;
        break;
      case Qt::PartiallyChecked:
        m_bSubfolders = 2;
        break;
    }
    m_strFileName = EncodeCodePage(fileName->text(), 0);
    m_strFolder = EncodeCodePage(folder->text(), 0);
  } else {
    // When loading, a value outside 0..2 falls back to unchecked, so 5 shows an empty box.
    const int check = (m_bSubfolders >= 0 && m_bSubfolders <= 2) ? m_bSubfolders : 0;
    subfolders->setCheckState(check == 2   ? Qt::PartiallyChecked
                              : check == 1 ? Qt::Checked
                                           : Qt::Unchecked);
    fileName->setText(FromLocal(m_strFileName));
    folder->setText(FromLocal(m_strFolder));
  }
}

bool CDarnwickDlg::PostMessage(unsigned id, platform::WPARAM wParam, platform::LPARAM lParam) {
  // The result reports whether the event was posted. PostLine relies on it to decide whether it
  // must delete the line itself.
  return PostMsgEvent(this, id, wParam, lParam);
}

bool CDarnwickDlg::event(QEvent* event) {
  if (event->type() == CMsgEvent::EventType()) {
    auto* msg = static_cast<CMsgEvent*>(event);
    const platform::Message& m = msg->Msg();
    if (m.id == UPM_LINE) {
      // Take is called before OnLineMessage, which then frees the string itself through a
      // unique_ptr.
      msg->Take();
      OnLineMessage(m.wParam, m.lParam);
    } else if (m.id == UPM_FINISHED) {
      OnFinishedMessage(m.wParam, m.lParam);
    }
    // Every CMsgEvent is consumed. Ids other than UPM_LINE and UPM_FINISHED, such as
    // UPM_PROCESS_HANDLE, are dropped.
    return true;
  }
  return QDialog::event(event);
}

// ---- The conversion run ----

void CDarnwickDlg::OnConvert() {
  // This branch runs only re-entrantly, from an event dispatched during FindFiles. The outer call
  // then returns from FindFiles and restores the caption and the flag.
  if (m_bConverting) {
    m_finder.StopSearch();
    return;
  }
  CFinderOptions options;
  UpdateData(true);
  // The controls are read first. If PrepareRun rejects them, only the status changes and no run
  // starts.
  if (!PrepareRun(m_strFolder, m_strFileName, m_bSubfolders != 0, options)) {
    SetDlgItemText(IDC_STATUS, FromLocal(kFolderNeededText));
    return;
  }
  m_list->DeleteAllItems();
  ShowStatus(0, nullptr);
  // m_bConverting brackets the blocking FindFiles, so MayClose refuses to close the window and a
  // second 変換 click stops the search.
  m_bConverting = true;
  SetDlgItemText(IDOK, QString::fromUtf8(ConvertCaption(true)));
  m_finder.RemoveAll();
  m_finder.FindFiles(options);
  SetDlgItemText(IDOK, QString::fromUtf8(ConvertCaption(false)));
  m_bConverting = false;
  ShowStatus(m_finder.GetCount(), nullptr);
}

void CDarnwickDlg::FinderProgressProc(CFileFinder* finder, int code, void* userData) {
  // userData is the dialog registered in OnInitDialog.
  auto* dlg = static_cast<CDarnwickDlg*>(userData);
  switch (code) {
    case FF_FOUND: {
      // The newest match is the last one found, at index GetCount() - 1.
      CPath found = finder->GetFoundPath(finder->GetCount() - 1);
      const std::string path = found.GetPath();
      dlg->AddFileRow(path.c_str());
      break;
    }
    case FF_FOLDER:
      dlg->ShowStatus(finder->GetCount(), finder->GetCurrentFolder().c_str());
      break;
    default:
      break;
  }
  // Pending events are dispatched after every callback, whatever its code. This keeps the window
  // painting and lets the キャンセル click arrive.
  dlg->m_pump.DispatchPending();
}

void CDarnwickDlg::AddFileRow(const char* path) {
  const CFileRow row = MakeFileRow(path);
  // Each row is appended at the end with image 0, the single file icon. Columns 1 to 3 are filled
  // afterwards.
  const int item = m_list->InsertItem(m_list->GetItemCount(), row.name, 0);
  m_list->SetItemText(item, 1, row.folder);
  m_list->SetItemText(item, 2, row.size);
  m_list->SetItemText(item, 3, row.date);
}

void CDarnwickDlg::ShowStatus(int count, const char* folder) {
  SetDlgItemText(IDC_STATUS, FromLocal(StatusText(count, folder)));
}

// ---- The log's messages ----

LRESULT CDarnwickDlg::OnLineMessage(platform::WPARAM wParam, platform::LPARAM) {
  // The unique_ptr frees the line on return. A null wParam appends nothing.
  std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(wParam));
  if (line) m_log->AppendText(CompleteLogLine(*line), 0);
  return 0;
}

LRESULT CDarnwickDlg::OnFinishedMessage(platform::WPARAM, platform::LPARAM) {
  // Two separator lines mark the end of one runner's output.
  m_log->AppendText(kLogSeparatorLine, 0);
  m_log->AppendText(kLogSeparatorLine, 0);
  // Only the slot is set to null. The runner itself is not deleted here.
  if (m_ppRunner && *m_ppRunner) *m_ppRunner = nullptr;
  return 0;
}

// ---- The window ----

void CDarnwickDlg::OnCancel() {
  // During a run, Esc and the close box do nothing at all.
  if (!MayClose(m_bConverting)) return;
  QDialog::reject();
}

void CDarnwickDlg::reject() {
  // QDialog routes Esc and the close box through reject, so both reach OnCancel.
  OnCancel();
}

void CDarnwickDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first call made while visible fixes the minimum at the window's size at that moment, and
  // later calls return the same size.
  OnGetMinMaxInfo();
}

void CDarnwickDlg::OnGetMinMaxInfo() {
  const std::optional<DlgSize> minimum =
      m_minTrack.Query(true, isVisible(), DlgSize{width(), height()});
  if (minimum) setMinimumSize(minimum->w, minimum->h);
}

void CDarnwickDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize(event->size().width());
}

void CDarnwickDlg::OnSize(int clientWidth) {
  // Only the log and the file list follow the width. The other controls keep their template
  // geometry.
  for (QWidget* control : {GetDlgItem(IDC_LOG), GetDlgItem(IDC_FILELIST)}) {
    if (!control) continue;
    const QRect g = control->geometry();
    // With x = 3 and a client width of 500, the width becomes 494, so the right margin equals the
    // left one.
    const DlgRect r = WidenToClient({g.x(), g.y(), g.width(), g.height()}, clientWidth);
    control->setGeometry(r.x, r.y, r.w, r.h);
  }
}

void CDarnwickDlg::OnBrowse() {
  const QString current = GetDlgItemText(IDC_FOLDER);
  // The dialog starts at the entry's folder if it exists, and otherwise at the home folder.
  const QString start = !current.isEmpty() && QDir(current).exists() ? current : QDir::homePath();
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QStringLiteral("ディレクトリー選択..."), start, QFileDialog::ShowDirsOnly);
  // Cancelling leaves the entry as it was.
  if (!chosen.isEmpty()) SetDlgItemText(IDC_FOLDER, QDir::toNativeSeparators(chosen));
}

void CDarnwickDlg::OnDblclkFileList() {
  CWaitCursor wait;
  // The current row is used, not the selection. With no current row the mark is -1 and nothing is
  // opened.
  const int mark = m_list->GetSelectionMark();
  const std::optional<std::string> path =
      OpenPathForMark(mark, m_list->GetItemText(mark, 0), m_list->GetItemText(mark, 1));
  if (!path) return;
  // decodeName turns the local 8-bit path bytes into a QString for the file URL.
  const QString local = QFile::decodeName(QByteArray(path->data(), qsizetype(path->size())));
  QDesktopServices::openUrl(QUrl::fromLocalFile(local));
}
