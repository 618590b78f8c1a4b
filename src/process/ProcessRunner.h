// Runs one command line as a hidden child whose standard output and standard error share
// one pipe; a reader thread posts the output to a target line by line.
#pragma once

#include <string>
#include <thread>

#include "platform/messages.h"
#include "process/Messages.h"

class CProcessRunner {
 public:
  // Copies the command line; starts nothing. The target may be null.
  CProcessRunner(const char* commandLine, platform::CMsgTarget* targetWnd, long userValue);
  // Waits for the reader thread, if one was started.
  ~CProcessRunner();
  CProcessRunner(const CProcessRunner&) = delete;
  CProcessRunner& operator=(const CProcessRunner&) = delete;

  // True: the child runs and the reader has started; the caller deletes the runner once
  // UPM_FINISHED has been handled. False: UPM_FINISHED with the error code has been posted
  // and the runner has deleted itself; the caller must not touch it again.
  bool Start();

  // The code page by which the output is cut into lines (a line feed right after a lead byte
  // ends no line); 0, the default, is the process's. Set before Start.
  void SetCodePage(unsigned codePage) { m_nCodePage = codePage; }

 private:
  void ReadOutput();
  void Post(unsigned id, platform::WPARAM wParam);
  void PostLine(std::string* line);

  std::string m_strCommandLine;
  platform::CMsgTarget* m_pTargetWnd;
  int m_hReadPipe = -1;
  long m_lUserValue;
  long m_processId = 0;
  unsigned m_nCodePage = 0;
  std::thread m_reader;
};
