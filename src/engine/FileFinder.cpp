#include "engine/FileFinder.h"

#include "platform/fileops.h"
#include "platform/find.h"
#include "platform/text.h"

namespace {

// Backup folders of earlier runs (and of this one) carry this in their names; the walk
// must not clean the originals kept there.
constexpr char kBackupMark[] = "back-$$";

bool PassesFilters(platform::CFileFind& entry, const CFinderOptions& options) {
  const uint32_t flags = options.m_dwFlags;
  if ((flags & FIND_ATTRIBUTES) && !entry.MatchesMask(options.m_dwAttributes)) return false;
  if (flags & FIND_SIZE) {
    const uint64_t size = entry.GetLength();
    if (size < options.m_nMinSize || size > options.m_nMaxSize) return false;
  }
  if (flags & FIND_MODIFIED) {
    const int64_t t = entry.GetLastWriteTime();
    if (t < options.m_timeModifiedFrom || t > options.m_timeModifiedTo) return false;
  }
  if (flags & FIND_CREATED) {
    const int64_t t = entry.GetCreationTime();
    if (t < options.m_timeCreatedFrom || t > options.m_timeCreatedTo) return false;
  }
  if (flags & FIND_ACCESSED) {
    const int64_t t = entry.GetLastAccessTime();
    if (t < options.m_timeAccessedFrom || t > options.m_timeAccessedTo) return false;
  }
  return true;
}

}  // namespace

int CFileFinder::FindFiles(CFinderOptions& options) {
  m_bStop = 0;
  options.m_strSearchFolder =
      CPath::AddSeparator(options.m_strSearchFolder.c_str(), platform::kPathSeparator == '/');
  const std::string& folder = options.m_strSearchFolder;

  if (options.m_bRecurse) {
    // The subfolders' names are taken first and the listing let go before any of them is
    // walked, so that a deep tree holds no open folder or buffer per level.
    std::vector<std::string> subfolders;
    {
      platform::CFileFind listing;
      if (listing.FindFile(folder, "*.*")) {
        while (listing.FindNextFile()) {
          // A link to a folder is not walked: it could lead out of the tree or round a loop.
          if (listing.IsDirectory() && !listing.IsDots() && !listing.IsSymbolicLink())
            subfolders.push_back(listing.GetFileName());
        }
      }
    }
    for (const std::string& name : subfolders) {
      if (m_bStop) break;
      if (platform::FindText(0, name, kBackupMark) != platform::kNotFound) continue;
      CFinderOptions child = options;
      child.m_strSearchFolder = folder + name;
      child.m_strBackupFolder = options.m_strBackupFolder + platform::kPathSeparator + name;
      platform::CreateDirectory(child.m_strBackupFolder);
      FindFiles(child);
    }
  }

  m_strCurrentFolder = folder;
  Notify(FF_FOLDER);

  platform::CFileFind listing;
  if (listing.FindFile(folder, options.m_strMask)) {
    while (listing.FindNextFile()) {
      if (m_bStop) break;
      if (listing.IsDots()) continue;
      if (!PassesFilters(listing, options)) {
        Notify(FF_SKIPPED);
        continue;
      }
      std::string path = listing.GetFilePath();
      const bool isFolder = listing.IsDirectory();
      ConvertFile(path.c_str(), options.m_strBackupFolder.c_str());
      if (isFolder) path += platform::kPathSeparator;
      m_arrFound.push_back(std::move(path));
      Notify(FF_FOUND);
    }
  }
  return GetCount();
}

CPath CFileFinder::GetFoundPath(int index) const {
  if (index < 0 || index >= GetCount()) return CPath("", false, false);
  return CPath(m_arrFound[size_t(index)].c_str(), false, false);
}

void CFileFinder::Notify(int code) {
  if (m_pfnCallback) m_pfnCallback(this, code, m_pUserData);
}
