// What one press of 変換 decides, written once for the window and for darnwick-cli: the
// criteria from the user's entries, the run's backup folder, and the status and row texts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/FinderOptions.h"

// The time written out by a strftime pattern in local time / in UTC; empty when the time
// cannot be converted or the result does not fit 128 characters.
std::string FormatLocalTime(int64_t time, const char* pattern);
std::string FormatUtcTime(int64_t time, const char* pattern);

// "%ld KB" from 10 KB on, else "%ld B".
std::string FormatSizeText(int64_t bytes);
// "(%d) - %s" with a folder, "%d ファイル変換しました" without one (folder null).
std::string StatusText(int count, const char* folder);
// Shown instead of starting a run when the folder entry is empty.
extern const char kFolderNeededText[];

// The four columns of the file list for a collected path.
struct CFileRow {
  std::string name;
  std::string folder;
  std::string size;
  std::string date;
};
CFileRow MakeFileRow(const char* path);

// The text the log appends for a line posted with UPM_LINE: unchanged when it holds a carriage
// return and line feed pair; else "\n" is added when a carriage return stands at index 1 or
// later, "\r\n" when there is none or it is the first character. Code-page aware.
std::string CompleteLogLine(const std::string& line, unsigned codePage = 0);
// The separator line the log gets twice after each cleaner run.
extern const char kLogSeparatorLine[];

// Fills the run's criteria from the entries and creates its backup folder under a name that
// no earlier run has used: "back-$$" and the local start time, with "-2", "-3"... added while
// that name is taken. m_strBackupFolder then holds the folder as entered, a separator, the
// name and a separator. False (no run, nothing created) when the folder entry is empty.
bool PrepareRun(const std::string& folder, const std::string& namePiece, bool subfolders,
                CFinderOptions& options);
