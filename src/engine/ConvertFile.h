// The pieces of the per-file conversion (CFileFinder::ConvertFile) that are plain text work.
#pragma once

#include <string>
#include <string_view>

// The path holds ".html", ".htm", ".xhtml" or ".shtml" anywhere, exact case.
bool IsHtmlPath(std::string_view path, unsigned codePage = 0);
// The path holds ".css" first at a position after 0, exact case.
bool IsCssPath(std::string_view path, unsigned codePage = 0);

// folder: up to and including the last separator at a position of 1 or more; name: the
// rest. Without such a separator, folder is the first character and name the rest.
void SplitFolderAndName(const std::string& path, std::string& folder, std::string& name);

// The cleaners' command lines; each path is one argument whatever it holds.
std::string TidyCommandLine(const std::string& program, const std::string& path);
std::string CssTidyCommandLine(const std::string& program, const std::string& path);

// Whether folder (empty: the working directory; else ending with a separator) holds the
// cleaners' settings files, htmltidy.cfg and ccvformat.tpl, which the cleaners read from
// the working directory.
bool HasCleanerSettings(const std::string& folder);
