// Takes a path text apart into drive, folder part, title and extension, and reads the size
// and times of the file it names. Windows style (drive, "\" and "/" as separators) or POSIX
// style ("/" alone); the native style by default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fileinfo.h"

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

class CPath {
 public:
  class CArgument {
   public:
    virtual ~CArgument() = default;
    void SetName(const std::string& text);
    std::string GetText() const;

    char m_chSwitch = '/';
    std::string m_strName;
    std::string m_strValue;
    // The code page that SetName steps by; 0, the process's own, in a new record.
    unsigned m_codePage = 0;
  };

  // codePage 0 means the process's own code page.
  CPath(const char* text, bool isFolder, bool withArguments, PathStyle style = kNativePathStyle,
        unsigned codePage = 0);
  virtual ~CPath() = default;
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;
  CPath(CPath&&) = default;

  std::string GetFileName() const;
  std::string GetFolder() const;
  std::string GetExtension() const;
  // useSource: the text as it was given, arguments and all. Otherwise folder and file name,
  // with withArguments followed by a blank and the argument text (the path quoted when it
  // holds a blank).
  std::string GetFullPath(bool withArguments, bool useSource);
  const char* GetPath();
  int GetFolderCount();
  std::string GetFolderName(int index);
  bool IsRelative() const { return m_bRelative; }

  // Each call reads the file afresh. A folder, a missing file and an empty path give false,
  // with 0.
  bool GetSize(int64_t& size);
  // kind 0: creation, 2: last write, any other: last access; seconds since 1970 UTC, 0 for a
  // time before 1900. A time the platform cannot convert gives false, with 0.
  bool GetTime(int64_t& time, int kind);

  int GetArgumentCount();
  std::string GetArgument(int index, bool wantName);

  // Appends a separator unless the path is empty or already ends with one.
  static std::string AddSeparator(const char* path, bool forwardSlash,
                                  PathStyle style = kNativePathStyle, unsigned codePage = 0);

 private:
  void ParseFolders();
  void ParseArguments();
  bool ReadFileInfo();

  PathStyle m_style;
  unsigned m_codePage;
  std::string m_strSource;
  std::string m_strDrive;
  std::vector<std::string> m_folders;
  std::string m_strDir;
  std::string m_strTitle;
  std::string m_strExt;
  std::string m_strArgs;
  std::vector<CArgument> m_arguments;
  bool m_bRelative = false;
  platform::FileInfo m_info;
  std::string m_strPath;
};
