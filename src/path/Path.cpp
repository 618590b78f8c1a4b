/*
 * Splits a path text into drive, folder part, title and extension in the constructor, after
 * cutting off arguments and surrounding quotes; a text beyond the style's limits leaves those
 * parts empty. Folder names and arguments are parsed on first request and cached in m_folders and
 * m_arguments for later calls. The scans for separators, quotes, dots and blanks step by
 * characters of the code page, so a trail byte of a double-byte character is not taken for one of
 * them. Size and times are read afresh from the rebuilt path on each call.
 */
#include "path/Path.h"

#include <string_view>

#include "platform/fileinfo.h"
#include "platform/text.h"

namespace {

using platform::kNotFound;

// Windows style keeps the limits of its fixed buffers: a 259-byte text and 255-byte parts.
constexpr std::size_t kWindowsMaxText = 259;
constexpr std::size_t kMaxPart = 255;
// POSIX: a name holds 255 bytes, a path 4095.
constexpr std::size_t kPosixMaxPath = 4095;

// 1900-01-01 00:00:00 UTC. Earlier times are no dates the file list can show.
constexpr int64_t kFirstTime = -2208988800;

constexpr std::string_view kWhitespace = " \t\n\v\f\r";

// The text without the whitespace characters at its front.
std::string TrimLeft(std::string_view text) {
  std::size_t pos = text.find_first_not_of(kWhitespace);
  return pos == std::string_view::npos ? std::string() : std::string(text.substr(pos));
}

// The text without the whitespace characters at its end. Stepped by characters, so that a
// byte behind a lead byte stays with it.
std::string TrimRight(unsigned codePage, std::string_view text) {
  // end is the byte after the last character kept; a multi-byte character always counts as kept,
  // so "ab \t" keeps "ab" and an all-blank text gives empty.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t next = platform::NextChar(codePage, text, pos);
    if (next - pos > 1 || kWhitespace.find(text[pos]) == std::string_view::npos) end = next;
    pos = next;
  }
  return std::string(text.substr(0, end));
}

// Removes every character that is the byte c; true when one was removed.
bool RemoveAll(unsigned codePage, std::string& text, char c) {
  std::string kept;
  bool removed = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t next = platform::NextChar(codePage, text, pos);
    if (next - pos == 1 && text[pos] == c) {
      removed = true;
    } else {
      kept.append(text, pos, next - pos);
    }
    pos = next;
  }
  text = std::move(kept);
  return removed;
}

// The position of the first space that stands outside double quotes, or kNotFound.
std::size_t FindArgumentsSpace(unsigned codePage, std::string_view text) {
  bool quoted = false;
  // Each quote flips the quoted state, so for "C:\My Apps\a.exe" -q the blank inside the quotes is
  // passed over and the one before -q is returned.
  for (std::size_t pos = 0; pos < text.size(); pos = platform::NextChar(codePage, text, pos)) {
    if (text[pos] == '"') {
      quoted = !quoted;
    } else if (text[pos] == ' ' && !quoted) {
      return pos;
    }
  }
  return kNotFound;
}

bool EndsWithMark(unsigned codePage, std::string_view text, std::string_view marks) {
  return !text.empty() && platform::FindLastOf(codePage, text, marks) == text.size() - 1;
}

}  // namespace

CPath::CPath(const char* text, bool isFolder, bool withArguments, PathStyle style,
             unsigned codePage)
    : m_style(style), m_codePage(codePage == 0 ? platform::ProcessCodePage() : codePage) {
  m_strSource = text ? text : "";
  const bool windows = m_style == PathStyle::Windows;
  // An over-long Windows text returns at once: only m_strSource is kept and every part stays
  // empty.
  if (windows && m_strSource.size() > kWindowsMaxText) return;

  std::string work = m_strSource;
  // Everything after the first unquoted blank goes to m_strArgs, so a.exe /x 1 splits into a.exe
  // and /x 1.
  if (withArguments) {
    std::size_t space = FindArgumentsSpace(m_codePage, work);
    if (space != kNotFound) {
      m_strArgs = work.substr(space + 1);
      work.erase(space);
    }
  }
  // Quotes are stripped only as a pair around the whole remaining text; a text of just two quotes
  // leaves nothing and returns below.
  if (work.size() >= 2 && work.front() == '"' && EndsWithMark(m_codePage, work, "\"")) {
    work = work.substr(1, work.size() - 2);
  }
  if (work.empty()) return;
  if (!windows && work.size() > kPosixMaxPath) return;

  // Drive (Windows style only): the first two characters when the second is a colon.
  std::string drive;
  std::string_view rest = work;
  if (windows) {
    std::size_t second = platform::NextChar(m_codePage, rest, 0);
    if (second < rest.size() && rest[second] == ':') {
      drive = work.substr(0, second + 1);
      rest.remove_prefix(second + 1);
    }
  }

  const std::string_view separators = windows ? "\\/" : "/";
  // The folder part keeps its trailing separator: rest \a\b.txt gives dir \a\, name b.txt, title b
  // and ext .txt.
  std::size_t lastSep = platform::FindLastOf(m_codePage, rest, separators);
  std::size_t nameStart = lastSep == kNotFound ? 0 : lastSep + 1;
  std::string dir(rest.substr(0, nameStart));
  std::string_view name = rest.substr(nameStart);
  // The last dot splits, so x.tar.gz gives title x.tar and ext .gz.
  std::size_t dot = platform::FindLastOf(m_codePage, name, ".");
  std::string title(name.substr(0, dot == kNotFound ? name.size() : dot));
  std::string ext(dot == kNotFound ? std::string_view() : name.substr(dot));

  // These checks come before any part member is set, so a too-long part leaves drive, folder,
  // title and extension empty, while m_strArgs may already hold arguments.
  if (title.size() > kMaxPart || ext.size() > kMaxPart) return;
  if (windows && dir.size() > kMaxPart) return;

  if (windows) {
    for (std::size_t pos = 0; pos < dir.size(); pos = platform::NextChar(m_codePage, dir, pos)) {
      if (dir[pos] == '/') dir[pos] = '\\';
    }
  }
  m_strDrive = drive;
  m_strDir = dir;
  // A folder part not starting at the root separator makes the path relative; with no folder part
  // at all, as for a bare a.txt, m_bRelative stays false.
  if (!m_strDir.empty()) m_bRelative = m_strDir[0] != (windows ? '\\' : '/');

  if (isFolder) {
    // The whole final component names the folder, its dots included.
    m_strDir = AddSeparator(m_strDir.c_str(), false, m_style, m_codePage);
    m_strDir.append(name);
    m_strDir = AddSeparator(m_strDir.c_str(), false, m_style, m_codePage);
  } else {
    m_strTitle = title;
    // Dots are removed from the stored extension (GetExtension adds one back), and without a title
    // no extension is kept.
    if (!m_strTitle.empty()) {
      m_strExt = ext;
      RemoveAll(m_codePage, m_strExt, '.');
    }
  }
}

std::string CPath::GetFileName() const {
  return m_strTitle + GetExtension();
}

std::string CPath::GetFolder() const {
  return m_strDrive + m_strDir;
}

std::string CPath::GetExtension() const {
  return m_strExt.empty() ? "" : "." + m_strExt;
}

std::string CPath::GetFullPath(bool withArguments, bool useSource) {
  // The source already carries its arguments.
  if (useSource) return m_strSource;
  std::string path = GetFolder() + GetFileName();
  if (!withArguments) return path;
  std::string args = GetArgument(-1, false);
  if (args.empty()) return path;
  if (platform::FindByte(m_codePage, path, ' ') != kNotFound) path = "\"" + path + "\"";
  return path + " " + args;
}

const char* CPath::GetPath() {
  m_strPath = GetFullPath(false, false);
  return m_strPath.c_str();
}

void CPath::ParseFolders() {
  if (m_strDir.empty() || !m_folders.empty()) return;
  const char sep = m_style == PathStyle::Windows ? '\\' : '/';
  // Skip the root's separator; in Windows style two backslashes without a drive open a
  // network path, and both go. (The folder form can leave a part such as "sub\" that is
  // not relative yet has no root.)
  std::size_t pos = 0;
  if (m_strDir[0] == sep) {
    pos = 1;
    if (m_style == PathStyle::Windows && m_strDrive.empty() && m_strDir.size() > 1 &&
        m_strDir[1] == '\\') {
      pos = 2;
    }
  }
  while (pos < m_strDir.size()) {
    std::size_t next = platform::FindByte(m_codePage, m_strDir, sep, pos);
    if (next == kNotFound) break;
    m_folders.push_back(m_strDir.substr(pos, next - pos));
    pos = next + 1;
  }
}

int CPath::GetFolderCount() {
  ParseFolders();
  return static_cast<int>(m_folders.size());
}

std::string CPath::GetFolderName(int index) {
  if (index < 0) return m_strDir;
  ParseFolders();
  return static_cast<std::size_t>(index) < m_folders.size() ? m_folders[index] : std::string();
}

bool CPath::ReadFileInfo() {
  return platform::GetFileInfo(GetFullPath(false, false), m_info);
}

bool CPath::GetSize(int64_t& size) {
  bool ok = ReadFileInfo();
  size = m_info.size;
  return ok;
}

bool CPath::GetTime(int64_t& time, int kind) {
  time = 0;
  if (!ReadFileInfo()) return false;
  int64_t chosen = kind == 0   ? m_info.creationTime
                   : kind == 2 ? m_info.lastWriteTime
                               : m_info.lastAccessTime;
  if (chosen == platform::kBadTime) return false;
  if (chosen >= kFirstTime) time = chosen;
  return true;
}

std::string CPath::AddSeparator(const char* path, bool forwardSlash, PathStyle style,
                                unsigned codePage) {
  std::string result = path ? path : "";
  if (result.empty()) return result;
  // POSIX style tests and adds only '/', ignoring forwardSlash; Windows style accepts either
  // separator and adds the one forwardSlash picks.
  if (style == PathStyle::Posix) {
    if (!EndsWithMark(codePage, result, "/")) result += '/';
  } else if (!EndsWithMark(codePage, result, "\\/")) {
    result += forwardSlash ? '/' : '\\';
  }
  return result;
}

// Arguments

void CPath::CArgument::SetName(const std::string& text) {
  m_strName = text;
  // The switch is the last kind removed, so '-' wins when both occur; blanks go too, making " -v"
  // the name v with switch '-'.
  if (RemoveAll(m_codePage, m_strName, '/')) m_chSwitch = '/';
  if (RemoveAll(m_codePage, m_strName, '-')) m_chSwitch = '-';
  RemoveAll(m_codePage, m_strName, ' ');
}

std::string CPath::CArgument::GetText() const {
  std::string text;
  if (!m_strName.empty()) {
    text += ' ';
    text += m_chSwitch;
    text += m_strName;
  }
  if (!m_strValue.empty()) {
    if (m_strValue.find(' ') != std::string::npos) {
      text += " \"" + m_strValue + "\"";
    } else {
      text += " " + m_strValue;
    }
  }
  return text;
}

void CPath::ParseArguments() {
  if (m_strArgs.empty() || !m_arguments.empty()) return;
  std::string work = TrimRight(m_codePage, TrimLeft(m_strArgs)) + " ";
  CArgument pending;
  pending.m_codePage = m_codePage;
  auto commit = [&] {
    pending.SetName(pending.m_strName);
    m_arguments.push_back(pending);
    pending.m_strName.clear();
    pending.m_strValue.clear();
  };
  for (;;) {
    std::size_t p = platform::FindFirstOf(m_codePage, work, " \"");
    if (p == kNotFound) break;
    // A quoted value runs to the next quote, blanks included; without a closing quote the loop
    // stops and the rest is dropped.
    if (work[p] == '"') {
      if (p + 1 >= work.size()) break;
      std::size_t close = platform::FindByte(m_codePage, work, '"', p + 1);
      if (close == kNotFound) break;
      pending.m_strValue = work.substr(p + 1, close - p - 1);
      p = close;
    } else if (work[0] == '/' || work[0] == '-') {
      if (!pending.m_strName.empty()) commit();
      pending.m_strName = work.substr(0, p);
    } else {
      pending.m_strValue = work.substr(0, p);
    }
    // A value closes the record with the pending name, if any: /x 1 /y gives x with 1, then y with
    // no value after the loop.
    if (!pending.m_strValue.empty()) commit();
    work = TrimLeft(std::string_view(work).substr(p + 1));
  }
  if (!pending.m_strName.empty()) commit();
}

int CPath::GetArgumentCount() {
  ParseArguments();
  return static_cast<int>(m_arguments.size());
}

std::string CPath::GetArgument(int index, bool wantName) {
  if (index < 0) {
    if (m_strArgs.empty()) {
      std::string rebuilt;
      for (const CArgument& argument : m_arguments) rebuilt += argument.GetText();
      m_strArgs = TrimLeft(rebuilt);
    }
    return m_strArgs;
  }
  ParseArguments();
  if (static_cast<std::size_t>(index) >= m_arguments.size()) return std::string();
  const CArgument& argument = m_arguments[index];
  return wantName ? argument.m_strName : argument.m_strValue;
}
