// Takes the README's screenshot: the main window after a whole run over a folder. Run by hand
// on a display (Xvfb will do) from the folder that holds the cleaners' settings files:
//   cd build/bin && xvfb-run -s "-screen 0 1280x1024x24" ../tests/ui_screenshot FOLDER OUT.png
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "ui/DarnwickDlg.h"
#include "ui/resource.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: ui_screenshot FOLDER OUT.png\n");
    return 2;
  }
  CProcessRunner* runner = nullptr;
  CDarnwickDlg dlg(&runner);
  dlg.show();
  static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FOLDER))->setText(QString::fromLocal8Bit(argv[1]));
  static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILENAME))->setText(QStringLiteral("html"));
  int result = 1;
  QTimer::singleShot(200, &dlg, [&] {
    static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    // Let the last repaints land before the picture is taken.
    QTimer::singleShot(300, &dlg, [&] {
      result = dlg.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
      dlg.done(0);
    });
  });
  dlg.exec();
  return result;
}
