#include "process/ProcessRunner.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr unsigned long kReadSize = 1024;
// After each posted line, so that a chatty child cannot flood the UI thread's queue.
constexpr auto kLinePause = std::chrono::milliseconds(2);

}  // namespace

CProcessRunner::CProcessRunner(const char* commandLine, platform::CMsgTarget* targetWnd,
                               long userValue)
    : m_strCommandLine(commandLine ? commandLine : ""),
      m_pTargetWnd(targetWnd),
      m_lUserValue(userValue) {}

CProcessRunner::~CProcessRunner() {
  if (m_reader.joinable()) m_reader.join();
  platform::ClosePipe(m_hReadPipe);
}

void CProcessRunner::Post(unsigned id, platform::WPARAM wParam) {
  if (m_pTargetWnd) m_pTargetWnd->PostMessage(id, wParam, m_lUserValue);
}

void CProcessRunner::PostLine(std::string* line) {
  if (m_pTargetWnd &&
      m_pTargetWnd->PostMessage(UPM_LINE, reinterpret_cast<platform::WPARAM>(line), m_lUserValue)) {
    std::this_thread::sleep_for(kLinePause);
  } else {
    delete line;  // nobody will receive it
  }
}

bool CProcessRunner::Start() {
  platform::ChildProcess child;
  const int err =
      platform::StartChild(platform::SplitCommandLine(m_strCommandLine, m_nCodePage), child);
  if (err != 0) {
    Post(UPM_FINISHED, platform::WPARAM(err));
    delete this;
    return false;
  }
  m_hReadPipe = child.readFd;
  m_processId = child.pid;
  Post(UPM_PROCESS_HANDLE, platform::WPARAM(m_processId));

  try {
    m_reader = std::thread(&CProcessRunner::ReadOutput, this);
  } catch (const std::system_error& e) {
    Post(UPM_FINISHED, platform::WPARAM(e.code().value()));
    // Without a reader the child's next write fails and it ends; it must not stay behind
    // as a zombie.
    platform::ClosePipe(m_hReadPipe);
    m_hReadPipe = -1;
    platform::ReapChild(m_processId);
    delete this;
    return false;
  }
  return true;
}

void CProcessRunner::ReadOutput() {
  const unsigned codePage = m_nCodePage ? m_nCodePage : platform::ProcessCodePage();
  std::string* pending = new std::string;
  char buffer[kReadSize + 1];
  int error = 0;
  long n;
  while ((n = platform::ReadPipe(m_hReadPipe, buffer, kReadSize, error)) > 0) {
    buffer[n] = '\0';
    // The search stops at a zero byte, so the rest of a read behind one is dropped.
    const std::string_view text(buffer, std::size_t(n));
    std::size_t scan = 0;
    for (std::size_t lf;
         (lf = platform::FindByte(codePage, text, '\n', scan)) != platform::kNotFound;
         scan = lf + 1) {
      // A carriage return that ended the previous read stays in its line.
      const std::size_t cut = (lf != scan && buffer[lf - 1] == '\r') ? lf - 1 : lf;
      pending->append(buffer + scan, cut - scan);
      PostLine(pending);
      pending = new std::string;
    }
    pending->append(buffer + scan, strnlen(buffer + scan, std::size_t(n) - scan));
  }
  const int finishCode = n == 0 ? 0 : error;
  platform::ClosePipe(m_hReadPipe);
  m_hReadPipe = -1;

  if (!pending->empty()) {
    PostLine(pending);
  } else {
    delete pending;
  }
  // Reaped before the finish notice: the conversion goes on only once the cleaner is gone,
  // and deleting the runner afterwards never waits for a child.
  platform::ReapChild(m_processId);
  m_processId = 0;
  Post(UPM_FINISHED, platform::WPARAM(finishCode));
}
