// Resource and control ids of the main window.
#pragma once

enum {
  IDD_DARNWICK_DIALOG = 102,
  IDR_MAINFRAME = 128,  // application icon
  IDI_FILE = 131,       // row icon of the file list

  IDOK = 1,
  IDCANCEL = 2,
  IDC_STATIC = -1,
  IDC_SUBFOLDERS = 1000,
  IDC_FILENAME = 1001,
  IDC_FOLDER = 1002,
  IDC_BROWSE = 1004,
  IDC_FILELIST = 1006,
  IDC_STATUS = 1011,
  IDC_LOG = 1017,
};

// Posted by the log to its parent on a double-click: key-state flags, character index.
inline constexpr unsigned UM_LOGDBLCLK = 0x8000 + 100;
