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

// Fills the run's criteria from the entries and creates its backup folder under a name that
// no earlier run has used. False (no run) when the folder entry is empty.
bool PrepareRun(const std::string& folder, const std::string& namePiece, bool subfolders,
                CFinderOptions& options);
