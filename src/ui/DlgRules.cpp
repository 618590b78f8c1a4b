/*
 * Holds the main window's template data and the Qt-free rules the dialog applies: unit conversion,
 * re-layout, minimum size, close refusal, captions and the path to open. The template and the
 * column table are function-local statics, built once on first use.
 */
#include "ui/DlgRules.h"

#include <algorithm>

#include "ui/resource.h"

const DlgTemplate& DarnwickDialogTemplate() {
  // Several label and group-box entries share IDC_STATIC. Every other id appears once.
  static const DlgTemplate tmpl{
      "Darnwick",
      "MS UI Gothic",
      9,
      {0, 0, 281, 361},
      {
          {IDC_FOLDER, CtlKind::Edit, "", {83, 15, 132, 12}, true},
          {IDC_BROWSE, CtlKind::PushButton, "ディレクトリー選択", {219, 15, 57, 12}, true},
          {IDC_FILENAME, CtlKind::Edit, "", {83, 31, 178, 12}, true},
          {IDC_SUBFOLDERS, CtlKind::CheckBox, "サブディレクトリも変換", {15, 71, 94, 12}, true},
          {IDOK, CtlKind::DefPushButton, "変換", {231, 97, 50, 14}, true},
          {IDC_FILELIST, CtlKind::ListView, "List1", {2, 125, 274, 93}, true},
          {IDC_STATIC, CtlKind::GroupBox, "変換環境", {2, 2, 279, 51}, false},
          {IDC_STATIC, CtlKind::Static, "変換するディレクトリー", {15, 15, 63, 12}, false},
          {IDC_STATIC, CtlKind::Static, "変換するファイル名", {15, 31, 63, 12}, false},
          {IDC_STATIC, CtlKind::GroupBox, "オプション設定", {2, 57, 279, 34}, false},
          {IDC_STATUS, CtlKind::Static, "0 ファイル変換しました", {2, 100, 224, 20}, false},
          {IDC_LOG, CtlKind::RichEdit, "", {2, 230, 274, 120}, true},
      }};
  return tmpl;
}

const std::vector<ListColumn>& FileListColumns() {
  static const std::vector<ListColumn> columns{
      {"ファイル名", 150}, {"ディレクトリ", 200}, {"サイズ", 60}, {"修正日", 120}};
  return columns;
}

int AverageCharWidth(int advanceOf52Letters) {
  // The halving rounds half up: an advance of 364 gives 14, then (14+1)/2 = 7, while 390 gives 15,
  // then 8.
  return (advanceOf52Letters / 26 + 1) / 2;
}

namespace {
// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor yields 0 instead of dividing.
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  // The product is taken as long long so it cannot overflow int. MulDiv(15, 7, 4) gives (105 + 2)
  // / 4 = 26, and MulDiv(-15, 7, 4) gives -26.
  const long long mag = ((p < 0 ? -p : p) + (c < 0 ? -c : c) / 2) / (c < 0 ? -c : c);
  return static_cast<int>((p < 0) != (c < 0) ? -mag : mag);
}
}  // namespace

DlgRect MapDialogRect(const DlgRect& units, DialogBaseUnits base) {
  // Each of position and size is converted on its own, as the dialog manager does.
  return {MulDiv(units.x, base.cx, 4), MulDiv(units.y, base.cy, 8), MulDiv(units.w, base.cx, 4),
          MulDiv(units.h, base.cy, 8)};
}

DlgRect WidenToClient(const DlgRect& control, int clientWidth) {
  return {control.x, control.y, std::max(0, clientWidth - 2 * control.x), control.h};
}

std::optional<DlgSize> CMinTrackSize::Query(bool exists, bool visible, DlgSize current) {
  if (!exists || !visible) return std::nullopt;
  // Only the first query that passes the checks stores a size. Later sizes are ignored.
  if (m_bFirstTime) {
    m_bFirstTime = false;
    m_remembered = current;
  }
  return m_remembered;
}

bool MayClose(bool converting) {
  return !converting;
}

const char* ConvertCaption(bool converting) {
  return converting ? "キャンセル" : "変換";
}

std::optional<std::string> OpenPathForMark(int mark, const std::string& name,
                                           const std::string& folder) {
  // A negative mark means no current row.
  if (mark < 0) return std::nullopt;
  return folder + name;
}
