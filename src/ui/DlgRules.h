// The main window's own decisions, kept free of Qt so that tests can call them without a
// display and another window toolkit can reuse them: the dialog template, dialog units,
// re-layout, minimum size, close refusal, captions, the open request.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DlgRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const DlgRect&) const = default;
};

struct DlgSize {
  int w = 0;
  int h = 0;
  bool operator==(const DlgSize&) const = default;
};

enum class CtlKind {
  Edit,
  PushButton,
  DefPushButton,
  CheckBox,
  ListView,
  GroupBox,
  Static,
  RichEdit
};

struct CtlTemplate {
  int id;
  CtlKind kind;
  const char* text;
  DlgRect rect;  // dialog units
  bool tabStop;
};

struct DlgTemplate {
  const char* caption;
  const char* fontFace;
  int pointSize;
  DlgRect rect;                       // dialog units; w and h are the client size
  std::vector<CtlTemplate> controls;  // template order, also the tab order
};

// Dialog template 102: the main window.
const DlgTemplate& DarnwickDialogTemplate();

struct ListColumn {
  const char* heading;
  int width;  // pixels
};
// The file list's four columns.
const std::vector<ListColumn>& FileListColumns();

// Pixels per four horizontal and per eight vertical dialog units: the dialog font's average
// character width and its character height.
struct DialogBaseUnits {
  int cx = 0;
  int cy = 0;
};
// The average character width as dialog boxes measure it: the advance of the 52 letters
// A-Z a-z, halved per letter and rounded.
int AverageCharWidth(int advanceOf52Letters);
DlgRect MapDialogRect(const DlgRect& units, DialogBaseUnits base);

// Re-layout on a new client width: left, top and height stay, the right margin becomes the
// left margin. The width never goes below 0 (a minimised window reports width 0).
DlgRect WidenToClient(const DlgRect& control, int clientWidth);

// The minimum size: fixed by the first query that arrives while the window is visible.
class CMinTrackSize {
 public:
  // Nothing (leave the limits alone) while the window is missing or hidden; else the minimum.
  std::optional<DlgSize> Query(bool exists, bool visible, DlgSize current);

 private:
  bool m_bFirstTime = true;
  DlgSize m_remembered;
};

// Esc, the close box and the window menu's Close end the window only outside a run.
bool MayClose(bool converting);
// The caption of IDOK: "変換" while idle, "キャンセル" during a run.
const char* ConvertCaption(bool converting);

// The path to open for a double-click on the list: the marked row's folder column followed
// by its name column; nothing when no row carries the selection mark.
std::optional<std::string> OpenPathForMark(int mark, const std::string& name,
                                           const std::string& folder);
