// The main window on the real widgets under the offscreen platform, with real files and
// the real cleaners: its template, sizing, close refusal, the whole run through 変換, Cancel,
// bad entries, the log's messages, opening a listed file and the folder chooser.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "engine/ConversionRun.h"
#include "process/Messages.h"
#include "ui/DarnwickDlg.h"
#include "ui/resource.h"

namespace {

const QString kIdle = QStringLiteral("変換");
const QString kCancel = QStringLiteral("キャンセル");
const QString kSeparator = QStringLiteral("---------------");

QString Status(int count) {
  return QStringLiteral("%1 ファイル変換しました").arg(count);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kSloppyPage =
    "<html><head><title>t</title></head><body><h1>見出し<p>本文<br>\n<table><tr><td>x</table>";
const QByteArray kSloppyCss = "body{color:#ff0000;margin:0px 0px 0px 0px}\nh1 {font-weight:bold}";

// A small site: two pages, two style sheets, one text file of exactly 10 KB with a known date.
void MakeSite(const QString& root) {
  WriteFile(root + "/index.html", kSloppyPage);
  WriteFile(root + "/style.css", kSloppyCss);
  WriteFile(root + "/notes.txt", QByteArray(10240, 'n'));
  WriteFile(root + "/sub/page.html", "<p>sub page");
  WriteFile(root + "/sub/more.css", "p{margin:0px}");
  // 2024-01-31 14:05:00 UTC
  struct utimbuf times {
    1706709900, 1706709900
  };
  QCOMPARE(utime(QFile::encodeName(root + "/notes.txt").constData(), &times), 0);
}

QStringList BackupFolders(const QString& root) {
  return QDir(root).entryList({QStringLiteral("back-$$*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Records open requests made through the desktop services.
class COpenRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
  QList<bool> waitCursor;
 public slots:
  void open(const QUrl& url) {
    urls << url;
    const QCursor* c = QApplication::overrideCursor();
    waitCursor << (c && c->shape() == Qt::WaitCursor);
  }
};

}  // namespace

class DialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_tmp;
  CProcessRunner* m_runner = nullptr;
  std::unique_ptr<CDarnwickDlg> m_dlg;
  QString m_site;

  QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(m_dlg->GetDlgItem(id)); }
  QPushButton* Convert() { return static_cast<QPushButton*>(m_dlg->GetDlgItem(IDOK)); }
  QString StatusText() { return m_dlg->GetDlgItemText(IDC_STATUS); }
  CListCtrl* List() { return m_dlg->m_list; }

  void SetEntries(const QString& folder, const QString& piece, bool subfolders = true) {
    Edit(IDC_FOLDER)->setText(folder);
    Edit(IDC_FILENAME)->setText(piece);
    static_cast<QCheckBox*>(m_dlg->GetDlgItem(IDC_SUBFOLDERS))->setChecked(subfolders);
  }

  // Clicks 変換; returns when the run has ended (the run lives inside the click).
  void RunConversion() { QTest::mouseClick(Convert(), Qt::LeftButton); }

  QSet<QString> Rows() {
    QSet<QString> rows;
    for (int r = 0; r < List()->GetItemCount(); ++r) {
      rows << QString::fromStdString(List()->GetItemText(r, 1) + List()->GetItemText(r, 0));
    }
    return rows;
  }

  int CountSeparators() { return int(m_dlg->m_log->toPlainText().split('\n').count(kSeparator)); }

  // A folder whose tidy and csstidy take DARNWICK_SLOW_CLEANER_MS each.
  QString SlowCleaners() {
    const QString folder = m_tmp->filePath("slow-cleaners");
    QDir().mkpath(folder);
    const QString helper = QStringLiteral(DARNWICK_TEST_HELPERS_DIR "/ui_slow_cleaner");
    for (const char* name : {"tidy", "csstidy"}) QFile::link(helper, folder + "/" + name);
    return folder + "/";
  }

  // Calls step every 10 ms while a run is under way, from inside the run's own pump.
  std::unique_ptr<QTimer> DuringRun(std::function<void()> step) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [this, step] {
      if (m_dlg->m_bConverting) step();
    });
    timer->start();
    return timer;
  }

 private slots:
  void init() {
    m_tmp = std::make_unique<QTemporaryDir>();
    m_site = m_tmp->filePath("site");
    MakeSite(m_site);
    m_runner = nullptr;
    m_dlg = std::make_unique<CDarnwickDlg>(&m_runner);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
  }
  void cleanup() {
    m_dlg.reset();
    qunsetenv("DARNWICK_SLOW_CLEANER_MS");
    m_tmp.reset();
  }

  void theWindowIsBuiltFromItsTemplate() {
    const DlgTemplate& tmpl = DarnwickDialogTemplate();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Darnwick"));
    const DlgRect client = m_dlg->MapDialogRect(tmpl.rect);
    QCOMPARE(m_dlg->size(), QSize(client.w, client.h));
    // The base units come from the dialog's 9-point font.
    QCOMPARE(m_dlg->font().pointSize(), 9);
    QVERIFY(m_dlg->BaseUnits().cx > 0 && m_dlg->BaseUnits().cy > m_dlg->BaseUnits().cx);

    for (const CtlTemplate& ctl : tmpl.controls) {
      if (ctl.id == IDC_STATIC) continue;
      QWidget* w = m_dlg->GetDlgItem(ctl.id);
      QVERIFY2(w, qPrintable(QString::number(ctl.id)));
      DlgRect r = m_dlg->MapDialogRect(ctl.rect);
      // The list and the log are laid out again as the window opens: their right margin
      // becomes their left margin.
      if (ctl.id == IDC_FILELIST || ctl.id == IDC_LOG) r = WidenToClient(r, client.w);
      QCOMPARE(w->geometry(), QRect(r.x, r.y, r.w, r.h));
    }
    // The group boxes and labels without ids are there too, with their texts.
    QStringList frames, labels;
    for (auto* g : m_dlg->findChildren<QGroupBox*>()) frames << g->title();
    for (auto* l : m_dlg->findChildren<QLabel*>()) labels << l->text();
    frames.sort();
    QCOMPARE(frames, QStringList({QStringLiteral("オプション設定"), QStringLiteral("変換環境")}));
    QVERIFY(labels.contains(QStringLiteral("変換するディレクトリー")));
    QVERIFY(labels.contains(QStringLiteral("変換するファイル名")));

    // Initial values.
    QVERIFY(static_cast<QCheckBox*>(m_dlg->GetDlgItem(IDC_SUBFOLDERS))->isChecked());
    QVERIFY(Edit(IDC_FOLDER)->text().isEmpty());
    QVERIFY(Edit(IDC_FILENAME)->text().isEmpty());
    QCOMPARE(StatusText(), Status(0));
    QCOMPARE(Convert()->text(), kIdle);
    QVERIFY(Convert()->isDefault());
    QCOMPARE(m_dlg->GetDlgItemText(IDC_BROWSE), QStringLiteral("ディレクトリー選択"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_SUBFOLDERS), QStringLiteral("サブディレクトリも変換"));
    QVERIFY(!m_dlg->m_log->isReadOnly());

    // The list: four columns, no sorting by header, several rows selectable.
    QHeaderView* header = List()->horizontalHeader();
    const QStringList headings{"ファイル名", "ディレクトリ", "サイズ", "修正日"};
    const int widths[] = {150, 200, 60, 120};
    QCOMPARE(header->count(), 4);
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(List()->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
      QCOMPARE(List()->columnWidth(c), widths[c]);
    }
    QVERIFY(!header->sectionsClickable());
    QVERIFY(!List()->isSortingEnabled());
    QCOMPARE(List()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Tab order and the first focus.
    QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_FOLDER));
    const int order[] = {IDC_FOLDER, IDC_BROWSE,   IDC_FILENAME, IDC_SUBFOLDERS,
                         IDOK,       IDC_FILELIST, IDC_LOG,      IDC_FOLDER};
    for (int i = 0; i + 1 < int(std::size(order)); ++i) {
      QWidget* next = m_dlg->GetDlgItem(order[i])->nextInFocusChain();
      while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
      QCOMPARE(next, m_dlg->GetDlgItem(order[i + 1]));
    }

    // Centred on the screen.
    const QRect screen = m_dlg->screen()->availableGeometry();
    QVERIFY(screen.contains(m_dlg->frameGeometry()));
    QVERIFY(qAbs(m_dlg->frameGeometry().center().x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(m_dlg->frameGeometry().center().y() - screen.center().y()) <= 30);
  }

  void sizeRulesAndTheMinimumSize() {
    const QSize opened = m_dlg->size();
    QCOMPARE(m_dlg->minimumSize(), opened);
    QMap<int, QRect> before;
    for (const CtlTemplate& ctl : DarnwickDialogTemplate().controls) {
      if (ctl.id != IDC_STATIC) before[ctl.id] = m_dlg->GetDlgItem(ctl.id)->geometry();
    }

    // Wider: the list and the log grow to a right margin equal to their left margin.
    m_dlg->resize(opened.width() + 300, opened.height());
    for (int id : {IDC_FILELIST, IDC_LOG}) {
      const QRect g = m_dlg->GetDlgItem(id)->geometry();
      QCOMPARE(g.topLeft(), before[id].topLeft());
      QCOMPARE(g.height(), before[id].height());
      QCOMPARE(g.left(), m_dlg->width() - 1 - g.right());
    }
    for (int id : {IDC_FOLDER, IDC_BROWSE, IDC_FILENAME, IDC_SUBFOLDERS, IDOK, IDC_STATUS}) {
      QCOMPARE(m_dlg->GetDlgItem(id)->geometry(), before[id]);
    }
    const QMap<int, QRect> wide = [&] {
      QMap<int, QRect> m;
      for (int id : before.keys()) m[id] = m_dlg->GetDlgItem(id)->geometry();
      return m;
    }();

    // Taller: nothing moves, nothing grows.
    m_dlg->resize(m_dlg->width(), opened.height() + 200);
    for (int id : before.keys()) QCOMPARE(m_dlg->GetDlgItem(id)->geometry(), wide[id]);

    // Never smaller than the opening size; back at it, the template's layout again.
    m_dlg->resize(100, 100);
    QCOMPARE(m_dlg->size(), opened);
    for (int id : before.keys()) QCOMPARE(m_dlg->GetDlgItem(id)->geometry(), before[id]);
  }

  void aWholeRunConvertsListsLogsAndBacksUp() {
    const QByteArray originalPage = ReadFile(m_site + "/index.html");
    SetEntries(m_site, "");
    QSet<QString> statuses, captions;
    auto sampler = DuringRun([&] {
      statuses << StatusText();
      captions << Convert()->text();
    });
    RunConversion();
    sampler.reset();

    // Every entry of the tree that fits ** is listed: pages, style sheets, the text file.
    QCOMPARE(Rows(),
             QSet<QString>({m_site + "/index.html", m_site + "/style.css", m_site + "/notes.txt",
                            m_site + "/sub/page.html", m_site + "/sub/more.css"}));
    QCOMPARE(StatusText(), Status(5));
    QCOMPARE(Convert()->text(), kIdle);
    QVERIFY(!m_dlg->m_bConverting);
    QVERIFY(captions.contains(kCancel));
    QVERIFY(statuses.contains(QStringLiteral("(0) - %1/sub/").arg(m_site)));
    QVERIFY(statuses.contains(QStringLiteral("(2) - %1/").arg(m_site)));

    // The text file's row: its size and its date in UTC.
    int txt = -1;
    for (int r = 0; r < List()->GetItemCount(); ++r) {
      if (List()->GetItemText(r, 0) == "notes.txt") txt = r;
    }
    QVERIFY(txt >= 0);
    QCOMPARE(QString::fromStdString(List()->GetItemText(txt, 2)), QStringLiteral("10 KB"));
    QCOMPARE(QString::fromStdString(List()->GetItemText(txt, 3)),
             QStringLiteral("2024-01-31 02:05 PM"));
    QCOMPARE(List()->model()->data(List()->model()->index(txt, 0), Qt::DecorationRole).isNull(),
             false);
    const QRegularExpression date(R"(^\d{4}-\d\d-\d\d (0[1-9]|1[0-2]):\d\d (AM|PM)$)");
    for (int r = 0; r < List()->GetItemCount(); ++r) {
      QVERIFY(date.match(QString::fromStdString(List()->GetItemText(r, 3))).hasMatch());
      if (r != txt) QVERIFY(QString::fromStdString(List()->GetItemText(r, 2)).endsWith(" B"));
    }

    // Four cleaner runs (two pages, two style sheets), each followed by two separators.
    const QString log = m_dlg->m_log->toPlainText();
    QCOMPARE(CountSeparators(), 8);
    QVERIFY(log.endsWith(kSeparator + "\n" + kSeparator + "\n"));
    QVERIFY2(log.contains(QStringLiteral("Warning")), qPrintable(log));
    QVERIFY(m_runner == nullptr);

    // One backup folder named from the start time, mirroring the tree with the originals.
    const QStringList backups = BackupFolders(m_site);
    QCOMPARE(backups.size(), 1);
    QVERIFY(QRegularExpression(R"(^back-\$\$\d{14}$)").match(backups[0]).hasMatch());
    const QString backup = m_site + "/" + backups[0];
    QCOMPARE(ReadFile(backup + "/index.html"), originalPage);
    QCOMPARE(ReadFile(backup + "/style.css"), kSloppyCss);
    QCOMPARE(ReadFile(backup + "/sub/page.html"), QByteArray("<p>sub page"));
    QCOMPARE(ReadFile(backup + "/sub/more.css"), QByteArray("p{margin:0px}"));
    QVERIFY(!QFile::exists(backup + "/notes.txt"));
    // The cleaners did their work in place.
    QVERIFY(ReadFile(m_site + "/index.html") != originalPage);
    QVERIFY(ReadFile(m_site + "/index.html").contains("<!DOCTYPE"));
    QVERIFY(ReadFile(m_site + "/style.css") != kSloppyCss);

    // A second run starts afresh: the list and count from zero, a new backup folder, and
    // the log goes on below the first run's output.
    SetEntries(m_site, "html");
    RunConversion();
    QCOMPARE(Rows(), QSet<QString>({m_site + "/index.html", m_site + "/sub/page.html"}));
    QCOMPARE(StatusText(), Status(2));
    QCOMPARE(BackupFolders(m_site).size(), 2);
    QVERIFY(m_dlg->m_log->toPlainText().startsWith(log));
    QCOMPARE(CountSeparators(), 12);
  }

  void withoutSubfoldersOnlyTheFolderItself() {
    SetEntries(m_site, "html", false);
    RunConversion();
    QCOMPARE(Rows(), QSet<QString>({m_site + "/index.html"}));
    const QString backup = m_site + "/" + BackupFolders(m_site).value(0);
    QVERIFY(QFile::exists(backup + "/index.html"));
    QVERIFY(!QFile::exists(backup + "/sub"));
  }

  void cancelStopsAfterTheCurrentFile() {
    qputenv("DARNWICK_SLOW_CLEANER_MS", "250");
    m_dlg->SetCleanerFolder(SlowCleaners().toStdString());
    for (int i = 0; i < 6; ++i)
      WriteFile(QStringLiteral("%1/many/p%2.html").arg(m_site).arg(i), "x");
    SetEntries(m_site + "/many", "html");
    bool clicked = false;
    int rowsAtCancel = -1;
    auto canceller = DuringRun([&] {
      if (!clicked && List()->GetItemCount() == 1) {
        clicked = true;
        QCOMPARE(Convert()->text(), kCancel);
        rowsAtCancel = List()->GetItemCount();
        QTest::mouseClick(Convert(), Qt::LeftButton);
        // Only the stop is asked for: the caption stays until the walk has returned.
        QCOMPARE(Convert()->text(), kCancel);
      }
    });
    RunConversion();
    canceller.reset();
    QVERIFY(clicked);
    // The file under way when Cancel came is finished and listed; no further one starts.
    QVERIFY(List()->GetItemCount() >= rowsAtCancel);
    QVERIFY(List()->GetItemCount() <= rowsAtCancel + 1);
    QCOMPARE(StatusText(), Status(List()->GetItemCount()));
    QCOMPARE(Convert()->text(), kIdle);
    QCOMPARE(CountSeparators(), 2 * List()->GetItemCount());
    QVERIFY(m_dlg->m_log->toPlainText().contains(QStringLiteral("slow cleaner done")));
  }

  void closingIsRefusedDuringARunAndAllowedAfter() {
    qputenv("DARNWICK_SLOW_CLEANER_MS", "200");
    m_dlg->SetCleanerFolder(SlowCleaners().toStdString());
    SetEntries(m_site, "html");
    int attempts = 0;
    auto closer = DuringRun([&] {
      if (attempts++ > 0) return;
      m_dlg->close();                                // the close box
      QTest::keyClick(m_dlg.get(), Qt::Key_Escape);  // Esc
      m_dlg->reject();
      QVERIFY(m_dlg->isVisible());
    });
    RunConversion();
    closer.reset();
    QVERIFY(attempts > 0);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(StatusText(), Status(2));

    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
  }

  void theCloseBoxClosesWhenIdle() {
    QVERIFY(m_dlg->close());
    QVERIFY(!m_dlg->isVisible());
  }

  void enterStartsARunAndNeverCloses() {
    SetEntries(m_site, "html", false);
    for (int id : {IDC_FILENAME, IDC_FOLDER, IDC_SUBFOLDERS, IDC_LOG}) {
      List()->DeleteAllItems();
      m_dlg->GetDlgItem(id)->setFocus();
      QTRY_VERIFY(m_dlg->GetDlgItem(id)->hasFocus());
      const QString logBefore = m_dlg->m_log->toPlainText();
      QTest::keyClick(m_dlg->GetDlgItem(id), Qt::Key_Return);
      QCOMPARE(List()->GetItemCount(), 1);
      QVERIFY(m_dlg->isVisible());
      // Enter in the log presses 変換 rather than breaking a line.
      QVERIFY(m_dlg->m_log->toPlainText().startsWith(logBefore));
    }
  }

  void badEntries() {
    // A folder that does not exist: nothing found, nothing created, no crash.
    const QString missing = m_tmp->filePath("missing");
    SetEntries(missing, "html");
    RunConversion();
    QCOMPARE(List()->GetItemCount(), 0);
    QCOMPARE(StatusText(), Status(0));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(Convert()->text(), kIdle);

    // An empty folder entry starts no run: the status asks for a folder.
    const QStringList cwdBefore = BackupFolders(QDir::currentPath());
    SetEntries("", "html");
    RunConversion();
    QCOMPARE(StatusText(), QString::fromUtf8(kFolderNeededText));
    QVERIFY(!m_dlg->m_bConverting);
    QCOMPARE(Convert()->text(), kIdle);
    QCOMPARE(BackupFolders(QDir::currentPath()), cwdBefore);
    QCOMPARE(CountSeparators(), 0);

    // Wildcard characters in the name piece act as wildcards of the mask.
    SetEntries(m_site, "*.css");
    RunConversion();
    QCOMPARE(Rows(), QSet<QString>({m_site + "/style.css", m_site + "/sub/more.css"}));
    SetEntries(m_site, "?age");
    RunConversion();
    QCOMPARE(Rows(), QSet<QString>({m_site + "/sub/page.html"}));
  }

  void aFolderTheUserMayNotWrite() {
    if (geteuid() == 0) {
      // Root may write everywhere: the case runs in a copy of this program as nobody.
      if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        QSKIP("running as root and setpriv is missing");
      }
      QProcess child;
      child.setProcessChannelMode(QProcess::MergedChannels);
      child.start(QStringLiteral("setpriv"),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                   QCoreApplication::applicationFilePath(), "aFolderTheUserMayNotWrite"});
      QVERIFY(child.waitForFinished(60000));
      const QByteArray out = child.readAll();
      QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
               out.constData());
      QVERIFY2(out.contains("PASS   : DialogTest::aFolderTheUserMayNotWrite()"), out.constData());
      return;
    }
    const QString locked = m_tmp->filePath("locked");
    WriteFile(locked + "/page.html", kSloppyPage);
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    SetEntries(locked, "html");
    RunConversion();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Without a backup the page is left as it was, and the log says why.
    QCOMPARE(ReadFile(locked + "/page.html"), kSloppyPage);
    QVERIFY(BackupFolders(locked).isEmpty());
    QVERIFY(m_dlg->m_log->toPlainText().contains(QStringLiteral("page.html")));
    QCOMPARE(Convert()->text(), kIdle);
  }

  void logMessagesGetTheirLineEndsAndSeparators() {
    const char* lines[] = {"plain", "ends in cr\r", "\r", "", "has\r\ninside", "x"};
    for (const char* l : lines) {
      m_dlg->PostMessage(UPM_LINE, reinterpret_cast<platform::WPARAM>(new std::string(l)), 0);
    }
    int fake = 0;
    m_runner = reinterpret_cast<CProcessRunner*>(&fake);
    m_dlg->PostMessage(UPM_FINISHED, 0, 0);
    QCoreApplication::sendPostedEvents(m_dlg.get());
    QCOMPARE(m_dlg->m_log->toPlainText(),
             QStringLiteral("plain\nends in cr\n\n\n\nhas\ninsidex\n") + kSeparator + "\n" +
                 kSeparator + "\n");
    QVERIFY(m_runner == nullptr);
  }

  void doubleClickOpensTheMarkedRow() {
    COpenRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    SetEntries(m_site, "html");
    RunConversion();
    QCOMPARE(List()->GetItemCount(), 2);

    // No row carries the mark yet: no request.
    const QPoint belowTheRows(5, List()->viewport()->height() - 5);
    List()->setCurrentIndex({});
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, belowTheRows);
    QVERIFY(recorder.urls.isEmpty());

    // Click the second row, then double-click below the rows: the marked row opens.
    const QRect second = List()->visualRect(List()->model()->index(1, 0));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, belowTheRows);
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.urls[0].toLocalFile(),
             QString::fromStdString(List()->GetItemText(1, 1) + List()->GetItemText(1, 0)));
    QVERIFY(recorder.waitCursor[0]);
    QVERIFY(!QApplication::overrideCursor());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  void listRowsShowTheirSelectionOnlyWithTheFocus() {
    m_dlg->AddFileRow(QFile::encodeName(m_site + "/index.html").constData());
    m_dlg->AddFileRow(QFile::encodeName(m_site + "/style.css").constData());
    QCOMPARE(List()->GetItemCount(), 2);
    // Several rows at once.
    List()->setFocus();
    QTRY_VERIFY(List()->hasFocus());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualRect(List()->model()->index(0, 0)).center());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      List()->visualRect(List()->model()->index(1, 0)).center());
    QCOMPARE(List()->selectionModel()->selectedRows().size(), 2);

    const QColor highlight = List()->palette().color(QPalette::Active, QPalette::Highlight);
    auto showsHighlight = [&] {
      const QImage image = List()->viewport()->grab().toImage();
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixelColor(x, y) == highlight) return true;
        }
      }
      return false;
    };
    QVERIFY(showsHighlight());
    Edit(IDC_FOLDER)->setFocus();
    QTRY_VERIFY(!List()->hasFocus());
    QCOMPARE(List()->selectionModel()->selectedRows().size(), 2);
    QVERIFY(!showsHighlight());
  }

  void theFolderChooser() {
    const QString chosen = m_tmp->filePath("site/sub");
    Edit(IDC_FOLDER)->setText(QStringLiteral("/kept/as/it/was"));
    for (bool accept : {false, true}) {
      QString title;
      QTimer::singleShot(100, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        title = fd->windowTitle();
        if (accept) {
          fd->setDirectory(chosen);
          static_cast<QDialog*>(fd)->accept();
        } else {
          fd->reject();
        }
      });
      QTest::mouseClick(static_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_BROWSE)), Qt::LeftButton);
      QCOMPARE(title, QStringLiteral("ディレクトリー選択..."));
      QCOMPARE(Edit(IDC_FOLDER)->text(), accept ? chosen : QStringLiteral("/kept/as/it/was"));
    }
  }
};

int main(int argc, char** argv) {
  // A screen large enough for the window, so that its centring can be seen.
  const QString config = QDir::temp().filePath(
      QStringLiteral("darnwick-ui-screen-%1.json").arg(QCoreApplication::applicationPid()));
  {
    QFile f(config);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(R"({"screens":[{"name":"test","x":0,"y":0,"width":1280,"height":1024,)"
              R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    }
  }
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  QApplication app(argc, argv);
  QFile::remove(config);
  DialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialog_test.moc"
