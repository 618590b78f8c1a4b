#include "platform/fileops.h"

#include "platform/win32/win.h"

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

bool IsRunnableFile(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// The program as named, or with ".exe" added when the name has no extension.
std::string FindIn(const std::string& dir, const std::string& name) {
  std::string p = dir;
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  p += name;
  if (IsRunnableFile(p)) return p;
  if (name.find('.') == std::string::npos && IsRunnableFile(p + ".exe")) return p + ".exe";
  return {};
}

}  // namespace

int CopyFile(const std::string& from, const std::string& to) {
  DWORD attr = GetFileAttributesA(from.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return int(GetLastError());
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  // Copied under a temporary name and moved over the target, so that a failed copy never
  // leaves a cut file where an earlier good copy stood.
  std::string tmp = to + ".darnwick-tmp";
  if (!CopyFileA(from.c_str(), tmp.c_str(), FALSE)) {
    DWORD err = GetLastError();
    DeleteFileA(tmp.c_str());
    return int(err);
  }
  if (!MoveFileExA(tmp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD err = GetLastError();
    // The copy carries the source's attributes; a read-only one would refuse deletion.
    SetFileAttributesA(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(tmp.c_str());
    return int(err);
  }
  return 0;
}

int CreateDirectory(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) ? 0 : int(GetLastError());
}

std::string ExecutableFolder() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return ".\\";
    if (n < buf.size()) {
      std::string path(buf.data(), n);
      auto sep = path.find_last_of("\\/");
      return sep == std::string::npos ? ".\\" : path.substr(0, sep + 1);
    }
    buf.resize(buf.size() * 2);  // cut to fit: try again with more room
  }
}

std::string FindProgram(const std::string& name, const std::string& folder) {
  if (!folder.empty()) {
    std::string p = FindIn(folder, name);
    if (!p.empty()) return p;
  }
  const char* env = std::getenv("PATH");
  std::string paths = env ? env : "";
  size_t start = 0;
  while (start < paths.size()) {
    size_t end = paths.find(';', start);
    if (end == std::string::npos) end = paths.size();
    std::string dir = paths.substr(start, end - start);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
      dir = dir.substr(1, dir.size() - 2);
    // Only absolute entries: a relative one would depend on the working directory.
    bool absolute = (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) ||
                    (dir.size() >= 2 && dir[0] == '\\' && dir[1] == '\\');
    if (absolute) {
      std::string p = FindIn(dir, name);
      if (!p.empty()) return p;
    }
    start = end + 1;
  }
  return {};
}

std::string ShortPath(const std::string& path) {
  // Components without a short alias (a volume that keeps none) stay long.
  DWORD need = GetShortPathNameA(path.c_str(), nullptr, 0);
  if (need == 0) return path;
  std::vector<char> buf(need + 1);
  DWORD n = GetShortPathNameA(path.c_str(), buf.data(), DWORD(buf.size()));
  if (n == 0 || n >= buf.size()) return path;
  return std::string(buf.data(), n);
}

std::string ErrorText(int code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result;
  if (n != 0 && text) {
    result.assign(text, n);
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
      result.pop_back();
  }
  if (result.empty()) result = "error " + std::to_string(code);
  return result;
}

}  // namespace platform
