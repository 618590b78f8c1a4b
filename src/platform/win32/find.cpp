#include "platform/find.h"
#include "platform/fileinfo.h"
#include "platform/win32/win.h"

#include <vector>

namespace platform {

namespace {

// 1900-01-01 00:00:00 UTC: earlier times are not given.
constexpr int64_t kYear1900 = -2208988800;

int64_t TimeValue(const FILETIME& t) {
  const uint64_t v = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  if (v == 0) return 0;
  const int64_t seconds = FileTimeToSeconds(v);
  return seconds == kBadTime || seconds < kYear1900 ? 0 : seconds;
}

bool EndsWithSeparator(const std::string& s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/' || s.back() == ':');
}

// The folder made absolute (the system also drops "." parts and doubled separators),
// ending with a separator.
std::string AbsoluteFolder(const std::string& folder) {
  const std::string query = folder.empty() ? "." : folder;
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetFullPathNameA(query.c_str(), DWORD(buf.size()), buf.data(), nullptr);
    if (n == 0) return EndsWithSeparator(folder) || folder.empty() ? folder : folder + '\\';
    if (n < buf.size()) {
      std::string path(buf.data(), n);
      if (path.back() != '\\') path += '\\';
      return path;
    }
    buf.resize(n + 1);
  }
}

}  // namespace

struct CFileFind::Impl {
  HANDLE find = INVALID_HANDLE_VALUE;
  bool pending = false;  // data holds the first entry, not yet handed out
  std::string folder;    // absolute, ends with a separator
  std::string mask;
  bool fitsAll = false;

  WIN32_FIND_DATAA data{};
  std::string name;
};

CFileFind::CFileFind() : m_impl(std::make_unique<Impl>()) {}

CFileFind::~CFileFind() {
  Close();
}

bool CFileFind::FindFile(const std::string& folder, const std::string& mask) {
  Close();
  Impl& d = *m_impl;
  // Every entry is listed and fitted here: the system's own fitting would also test the
  // short aliases ("*1*" would find "index page.html" through INDEXP~1.HTM) and has rules
  // of its own for dots.
  const std::string pattern =
      folder + (folder.empty() || EndsWithSeparator(folder) ? "" : "\\") + "*";
  d.find = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &d.data, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (d.find == INVALID_HANDLE_VALUE) return false;
  d.pending = true;
  d.folder = AbsoluteFolder(folder);
  d.mask = mask;
  d.fitsAll = mask == "*.*" || mask == "*";
  return true;
}

bool CFileFind::FindNextFile() {
  Impl& d = *m_impl;
  if (d.find == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (d.pending) {
      d.pending = false;
    } else if (!FindNextFileA(d.find, &d.data)) {
      break;
    }
    if (d.fitsAll || WildcardMatch(d.mask, d.data.cFileName)) {
      d.name = d.data.cFileName;
      return true;
    }
  }
  Close();
  return false;
}

void CFileFind::Close() {
  if (m_impl->find != INVALID_HANDLE_VALUE) {
    FindClose(m_impl->find);
    m_impl->find = INVALID_HANDLE_VALUE;
  }
  m_impl->pending = false;
}

const std::string& CFileFind::GetFileName() const {
  return m_impl->name;
}

std::string CFileFind::GetFilePath() const {
  return m_impl->folder + m_impl->name;
}

bool CFileFind::IsDots() const {
  return m_impl->name == "." || m_impl->name == "..";
}

bool CFileFind::IsDirectory() {
  return (m_impl->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CFileFind::IsSymbolicLink() {
  // Junctions lead elsewhere just as symbolic links do.
  const WIN32_FIND_DATAA& data = m_impl->data;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
          data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

uint32_t CFileFind::GetAttributes() {
  // A link is no file of the tree: cleaning it would rewrite its target, perhaps outside.
  const uint32_t attributes = m_impl->data.dwFileAttributes;
  return IsSymbolicLink() ? attributes & ~uint32_t(FILE_ATTRIBUTE_ARCHIVE) : attributes;
}

bool CFileFind::MatchesMask(uint32_t mask) {
  return (GetAttributes() & mask) != 0;
}

uint64_t CFileFind::GetLength() {
  const WIN32_FIND_DATAA& data = m_impl->data;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int64_t CFileFind::GetCreationTime() {
  return TimeValue(m_impl->data.ftCreationTime);
}

int64_t CFileFind::GetLastWriteTime() {
  return TimeValue(m_impl->data.ftLastWriteTime);
}

int64_t CFileFind::GetLastAccessTime() {
  return TimeValue(m_impl->data.ftLastAccessTime);
}

}  // namespace platform
