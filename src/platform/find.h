// Listing one folder in the manner of the Windows file search: the entries whose names fit
// a wildcard mask, in the order the file system keeps them, with their attribute bits, size
// and times. An entry's metadata is read only when it is asked for, so a walk that only
// needs names and folder flags costs one directory read per folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Attribute bits as the Windows file system keeps them. On POSIX they are derived: a
// folder has FOLDER, every regular file ARCHIVE (Windows sets it on every write), an entry
// the owner may not write READONLY, a name beginning with a dot HIDDEN. A symbolic link has
// 0x400 (reparse point) and never ARCHIVE, on either system.
enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x01,
  FILE_ATTRIBUTE_HIDDEN = 0x02,
  FILE_ATTRIBUTE_SYSTEM = 0x04,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
};

// Whether name fits the wildcard mask as the Windows file search fits it: '*' any run of
// characters (also none), '?' exactly one character, ASCII letters without regard to case,
// every other character exactly; "*.*" fits every name. Both texts are stepped by the
// characters of the code page (0: the process's own), so a '?' takes a whole double-byte
// character and a mask letter never fits the second byte of one.
bool WildcardMatch(std::string_view mask, std::string_view name, unsigned codePage = 0);

class CFileFind {
 public:
  CFileFind();
  ~CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Opens the listing of folder for the entries that fit mask; an empty folder stands for
  // the working directory. False when the folder cannot be listed: there are no entries.
  bool FindFile(const std::string& folder, const std::string& mask);
  // Steps to the next entry that fits the mask; false when there is none.
  bool FindNextFile();
  // Ends the listing; FindFile may open another one.
  void Close();

  // The current entry, valid after FindNextFile returned true.
  const std::string& GetFileName() const;
  // The folder made absolute, a separator, then the name.
  std::string GetFilePath() const;
  bool IsDots() const;
  // A folder, or a symbolic link to one.
  bool IsDirectory();
  bool IsSymbolicLink();
  uint32_t GetAttributes();
  // Whether the entry's attribute bits share at least one bit with mask.
  bool MatchesMask(uint32_t mask);
  uint64_t GetLength();
  // Seconds since 1970-01-01 00:00 UTC; 0 when the time cannot be read or lies before 1900.
  int64_t GetCreationTime();
  int64_t GetLastWriteTime();
  int64_t GetLastAccessTime();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
