// Walks a folder (and, if asked, its subfolders depth first), converts every entry that
// fits the criteria, mirrors walked subfolders into the backup tree and reports progress.
#pragma once

#include <string>
#include <vector>

#include "engine/FinderOptions.h"
#include "path/Path.h"
#include "platform/messages.h"

class CProcessRunner;
class CFileFinder;

enum { FF_FOUND = 0, FF_SKIPPED = 1, FF_FOLDER = 2 };

using FinderCallback = void (*)(CFileFinder* finder, int code, void* userData);

// What the walk needs of the program around it: where the cleaners' messages go, the UI
// thread's pump that keeps the window alive while a cleaner runs, and the current-runner
// slot that the UPM_FINISHED handler clears.
struct CConversionHost {
  platform::CMsgTarget* pMainWnd = nullptr;
  platform::CMessagePump* pPump = nullptr;
  CProcessRunner** ppRunner = nullptr;
  // Where the cleaners are looked for first; empty: the folder of the running program.
  std::string strAppFolder;
};

class CFileFinder {
 public:
  CFileFinder() = default;
  virtual ~CFileFinder() = default;

  void SetHost(const CConversionHost& host) { m_host = host; }
  void SetCallback(FinderCallback callback, void* userData) {
    m_pfnCallback = callback;
    m_pUserData = userData;
  }
  void StopSearch() { m_bStop = 1; }
  void RemoveAll() { m_arrFound.clear(); }
  int FindFiles(CFinderOptions& options);
  int GetCount() const { return int(m_arrFound.size()); }
  CPath GetFoundPath(int index) const;
  std::string GetCurrentFolder() const { return m_strCurrentFolder; }

  // Converts one entry: true when at least one cleaner was started for it.
  bool ConvertFile(const char* path, const char* backupFolder);

 private:
  void Notify(int code);

  std::vector<std::string> m_arrFound;
  volatile char m_bStop = 0;
  FinderCallback m_pfnCallback = nullptr;
  void* m_pUserData = nullptr;
  std::string m_strCurrentFolder;
  CConversionHost m_host;
};
