#include <map>
#include <mutex>

#include "platform/fileops.h"
#include "platform/process.h"
#include "platform/win32/win.h"

namespace platform {

namespace {

// A handle as the int of ChildProcess::readFd and back. Kernel handles have 32 significant
// bits (they are shared that way between 32- and 64-bit processes).
int ToFd(HANDLE h) {
  return static_cast<int>(reinterpret_cast<intptr_t>(h));
}
HANDLE ToHandle(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

// Every inheritable handle of the process exists only inside this lock, between its creation
// and the start of the child it is meant for: a child started from another thread at the
// same moment would otherwise inherit a write end too and keep that pipe from breaking.
std::mutex& InheritLock() {
  static std::mutex lock;
  return lock;
}

// The process handles of started children by id, until ReapChild: holding the handle also
// keeps the id from being reused.
std::mutex& ChildrenLock() {
  static std::mutex lock;
  return lock;
}
std::map<long, HANDLE>& Children() {
  static std::map<long, HANDLE> children;
  return children;
}

bool IsFile(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// The file to run. CreateProcessA without an application name would also try the
// working directory and cut a program path at its first blank; naming the file avoids both.
std::string ResolveProgram(const std::string& program) {
  if (program.find_first_of("\\/:") == std::string::npos) return FindProgram(program, {});
  if (IsFile(program)) return program;
  auto sep = program.find_last_of("\\/:");
  if (program.find('.', sep) == std::string::npos && IsFile(program + ".exe")) {
    return program + ".exe";
  }
  return {};
}

std::string BuildCommandLine(const std::vector<std::string>& args) {
  std::string line = QuoteProgram(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) line += " " + QuoteArgument(args[i]);
  return line;
}

struct Handles {
  HANDLE read = nullptr, write = nullptr, error = nullptr, input = nullptr;
  ~Handles() {
    for (HANDLE h : {read, write, error, input}) {
      if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
};

// Only the three standard handles go to the child, where the system can be told so.
struct InheritList {
  std::vector<char> buffer;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  HANDLE handles[3];

  bool Init(HANDLE in, HANDLE out, HANDLE err) {
    handles[0] = in;
    handles[1] = out;
    handles[2] = err;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return false;
    buffer.resize(size);
    auto* candidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (!InitializeProcThreadAttributeList(candidate, 1, 0, &size)) return false;
    if (!UpdateProcThreadAttribute(candidate, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                   sizeof(handles), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(candidate);
      return false;
    }
    list = candidate;
    return true;
  }
  ~InheritList() {
    if (list) DeleteProcThreadAttributeList(list);
  }
};

}  // namespace

int StartChild(const std::vector<std::string>& args, ChildProcess& child) {
  child = {};
  if (args.empty() || args[0].empty()) return ERROR_FILE_NOT_FOUND;
  const std::string program = ResolveProgram(args[0]);
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  std::string commandLine = BuildCommandLine(args);

  std::lock_guard inheriting(InheritLock());
  Handles h;
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  if (!CreatePipe(&h.read, &h.write, &sa, 0)) return int(GetLastError());
  // Standard error: a second handle to the same write end.
  if (!DuplicateHandle(GetCurrentProcess(), h.write, GetCurrentProcess(), &h.error, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return int(GetLastError());
  }
  h.input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                        0, nullptr);
  if (h.input == INVALID_HANDLE_VALUE) return int(GetLastError());
  // The read end stays ours alone.
  if (!SetHandleInformation(h.read, HANDLE_FLAG_INHERIT, 0)) return int(GetLastError());

  STARTUPINFOEXA si{};
  si.StartupInfo.cb = sizeof(si.StartupInfo);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = h.input;
  si.StartupInfo.hStdOutput = h.write;
  si.StartupInfo.hStdError = h.error;
  // No console of its own (nothing flashes up from the window) and none shared with us, so
  // that a Ctrl-C meant for darnwick-cli does not stop a cleaner halfway through a file.
  DWORD flags = CREATE_NO_WINDOW;
  InheritList inherit;
  if (inherit.Init(h.input, h.write, h.error)) {
    si.StartupInfo.cb = sizeof(si);
    si.lpAttributeList = inherit.list;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &si.StartupInfo, &pi)) {
    return int(GetLastError());
  }
  CloseHandle(pi.hThread);
  {
    std::lock_guard lock(ChildrenLock());
    Children()[long(pi.dwProcessId)] = pi.hProcess;
  }
  child.pid = long(pi.dwProcessId);
  child.readFd = ToFd(h.read);
  h.read = nullptr;  // the caller's now; the write ends close here, so the pipe breaks
  return 0;          // when the child (and whatever inherited its output) has ended
}

long ReadPipe(int fd, char* buffer, unsigned long size, int& error) {
  DWORD n = 0;
  if (ReadFile(ToHandle(fd), buffer, DWORD(size), &n, nullptr)) return long(n);
  DWORD err = GetLastError();
  // Every write end is closed: the normal end of the output.
  if (err == ERROR_BROKEN_PIPE) return 0;
  error = int(err);
  return -1;
}

void ClosePipe(int fd) {
  if (fd != -1 && fd != 0) CloseHandle(ToHandle(fd));
}

void ReapChild(long pid) {
  if (pid <= 0) return;
  HANDLE process = nullptr;
  {
    std::lock_guard lock(ChildrenLock());
    auto it = Children().find(pid);
    if (it == Children().end()) return;
    process = it->second;
    Children().erase(it);
  }
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

}  // namespace platform
