// The window's own decisions, without a display.
#include <QTest>

#include "ui/DlgRules.h"
#include "ui/resource.h"

// Registers DlgRect as a Qt meta-type so it can be a column type in the data-driven tests below.
Q_DECLARE_METATYPE(DlgRect)

class RulesTest : public QObject {
  Q_OBJECT
 private slots:
  // Tab stops are collected in template order, so this pins the keyboard navigation order; moving
  // a control within the template's control list fails this test.
  void templateTabOrderAndIds() {
    const DlgTemplate& t = DarnwickDialogTemplate();
    QCOMPARE(QString::fromUtf8(t.caption), QStringLiteral("Darnwick"));
    QCOMPARE(t.rect, (DlgRect{0, 0, 281, 361}));
    std::vector<int> tabStops;
    for (const CtlTemplate& c : t.controls) {
      if (c.tabStop) tabStops.push_back(c.id);
    }
    const std::vector<int> expected{IDC_FOLDER, IDC_BROWSE,   IDC_FILENAME, IDC_SUBFOLDERS,
                                    IDOK,       IDC_FILELIST, IDC_LOG};
    QVERIFY(tabStops == expected);
  }

  // Each row maps dialog units to pixels as x*cx/4 and y*cy/8; for example, 125 * 13 / 8 = 203.125
  // gives 203.
  void mapDialogRect_data() {
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<DlgRect>("units");
    QTest::addColumn<DlgRect>("pixels");
    // The classic 8-point dialog font: 6 x 13 pixels per 4 x 8 units.
    QTest::newRow("classic list") << 6 << 13 << DlgRect{2, 125, 274, 93}
                                  << DlgRect{3, 203, 411, 151};
    // Halves round away from zero: 83 * 7 / 4 = 145.25, 15 * 17 / 8 = 31.875.
    QTest::newRow("cjk folder") << 7 << 17 << DlgRect{83, 15, 132, 12} << DlgRect{145, 32, 231, 26};
    QTest::newRow("cjk client") << 7 << 17 << DlgRect{0, 0, 281, 361} << DlgRect{0, 0, 492, 767};
    // Here 1 * 2 / 4 = 0.5 becomes 1 and 3 * 2 / 4 = 1.5 becomes 2, so every exact half goes up,
    // never to even.
    QTest::newRow("exact half") << 2 << 4 << DlgRect{1, 1, 3, 3} << DlgRect{1, 1, 2, 2};
  }
  void mapDialogRect() {
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(DlgRect, units);
    QFETCH(DlgRect, pixels);
    QCOMPARE(MapDialogRect(units, {cx, cy}), pixels);
  }

  void averageCharWidth() {
    // The 52 letters of the classic 8-point font measure 286 pixels: 6 per character.
    QCOMPARE(AverageCharWidth(286), 6);
    // 361 / 52 = 6.94 gives 7, so the average is rounded, not truncated; a width of 0 gives 0.
    QCOMPARE(AverageCharWidth(361), 7);
    QCOMPARE(AverageCharWidth(0), 0);
  }

  void widenToClient_data() {
    QTest::addColumn<DlgRect>("control");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<DlgRect>("expected");
    // The new width is the client width less the left margin on both sides: 900 - 2 * 3 = 894. It
    // may also shrink below the old width.
    QTest::newRow("wider") << DlgRect{3, 400, 480, 200} << 900 << DlgRect{3, 400, 894, 200};
    QTest::newRow("narrower") << DlgRect{3, 400, 480, 200} << 300 << DlgRect{3, 400, 294, 200};
    QTest::newRow("exactly the margins") << DlgRect{3, 4, 10, 5} << 6 << DlgRect{3, 4, 0, 5};
    QTest::newRow("minimised: width 0") << DlgRect{3, 4, 10, 5} << 0 << DlgRect{3, 4, 0, 5};
    // 5 - 2 * 3 = -1 is clamped to 0, never a negative width.
    QTest::newRow("less than the margins") << DlgRect{3, 4, 10, 5} << 5 << DlgRect{3, 4, 0, 5};
  }
  void widenToClient() {
    QFETCH(DlgRect, control);
    QFETCH(int, clientWidth);
    QFETCH(DlgRect, expected);
    QCOMPARE(WidenToClient(control, clientWidth), expected);
  }

  void minimumSizeIsTheFirstVisibleSize() {
    CMinTrackSize track;
    // Query returns nothing until both flags are true, then keeps the first size it saw and
    // returns nothing again once the second flag is false.
    QVERIFY(!track.Query(false, false, {10, 10}));
    QVERIFY(!track.Query(true, false, {20, 20}));  // hidden: not yet
    QCOMPARE(*track.Query(true, true, {500, 700}), (DlgSize{500, 700}));
    QCOMPARE(*track.Query(true, true, {900, 800}), (DlgSize{500, 700}));
    QVERIFY(!track.Query(true, false, {900, 800}));
  }

  void closeAndCaptionFollowTheRun() {
    QVERIFY(MayClose(false));
    QVERIFY(!MayClose(true));
    QCOMPARE(QString::fromUtf8(ConvertCaption(false)), QStringLiteral("変換"));
    QCOMPARE(QString::fromUtf8(ConvertCaption(true)), QStringLiteral("キャンセル"));
  }

  void openRequestNeedsTheSelectionMark() {
    // A mark of -1 yields no path; otherwise the name is appended to the folder as it is, spaces
    // included.
    QVERIFY(!OpenPathForMark(-1, "", ""));
    QCOMPARE(QString::fromStdString(*OpenPathForMark(0, "a b.html", "/srv/web/")),
             QStringLiteral("/srv/web/a b.html"));
  }
};

// Runs without a QApplication, so no test here may create a widget.
QTEST_APPLESS_MAIN(RulesTest)
#include "rules_test.moc"
