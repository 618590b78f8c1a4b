// Child processes: a command line in the Windows form, turned into an argument list, started
// without a shell, its standard output and standard error flowing into one pipe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command line by the rules of the Windows C runtime. The program (the first
// item) ends at the first blank or tab outside double quotes; its quotes group and are
// dropped, and backslashes are plain characters. Every later argument ends at a blank or
// tab outside quotes; double quotes group; 2n backslashes before a double quote give n
// backslashes and the quote groups, 2n+1 give n backslashes and a literal quote; other
// backslashes are plain; inside quotes, "" gives a literal quote. The scan steps over the
// double-byte characters of the code page (0: the process's), so a trail byte 0x5C is no
// backslash. Leading blanks are skipped; an empty line gives an empty list.
std::vector<std::string> SplitCommandLine(std::string_view commandLine, unsigned codePage = 0);

// One argument written so that SplitCommandLine gives it back unchanged: "arg" for an
// ordinary one; quotes and the backslashes before them (or before the closing quote) are
// escaped by the same rules. Always quoted, so a blank, a leading hyphen or an empty
// argument stays one argument.
std::string QuoteArgument(std::string_view arg, unsigned codePage = 0);

// The program part of a command line: quoted when it holds a blank or a tab, else as it is.
// The program part knows no escapes, so a double quote in it cannot be written.
std::string QuoteProgram(std::string_view program);

// A started child. pid identifies it; readFd is the read end of its output pipe (close-on-
// exec), owned by the caller until ClosePipe.
struct ChildProcess {
  long pid = 0;
  int readFd = -1;
};

// Starts args[0] with args: no shell; a program name without a separator is looked up on
// PATH. Standard input is the null device, standard output and standard error are the
// write end of one pipe, and the child runs in a process group of its own, so that a
// Ctrl-C meant for us does not stop it halfway through a file. 0 on success, else the error
// code of the step that failed (a missing or non-runnable program fails here).
int StartChild(const std::vector<std::string>& args, ChildProcess& child);

// Reads up to size bytes, waiting for them. The count read, 0 at the end of the output
// (every write end closed), or -1 with the error code in error.
long ReadPipe(int fd, char* buffer, unsigned long size, int& error);

void ClosePipe(int fd);

// Waits until the child has ended and releases what the system keeps of it.
void ReapChild(long pid);

}  // namespace platform
