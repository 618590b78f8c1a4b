// Files and folders: copy, create, where the running program lives, finding a program.
#pragma once

#include <string>

namespace platform {

// Copies a file, replacing an existing target. 0 on success, else the error code.
int CopyFile(const std::string& from, const std::string& to);
// Creates one folder. 0 on success, else the error code (EEXIST when it exists already).
int CreateDirectory(const std::string& path);
// The folder of the running executable, ending with a separator.
std::string ExecutableFolder();
// The full path of a program: in the folder first (if given), else on PATH; empty if none.
std::string FindProgram(const std::string& name, const std::string& folder);
// The short (8.3) form of an existing path where the platform keeps one, else the path.
std::string ShortPath(const std::string& path);
// A plain-words text for an error code.
std::string ErrorText(int code);

}  // namespace platform
