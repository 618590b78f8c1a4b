// The three registered messages between a CProcessRunner and the window it reports to.
//  UPM_PROCESS_HANDLE  wParam: the child's process id          lParam: user value
//  UPM_LINE            wParam: new std::string*, receiver owns  lParam: user value
//  UPM_FINISHED        wParam: 0, or the error code of the step that failed
#pragma once

#include "platform/messages.h"

inline const unsigned UPM_FINISHED =
    platform::RegisterWindowMessage("UPM_FINISHED-{D741F7E0-9F58-11d5-A043-006067718D04}");
inline const unsigned UPM_LINE =
    platform::RegisterWindowMessage("UPM_LINE-{D741F7E1-9F58-11d5-A043-006067718D04}");
inline const unsigned UPM_PROCESS_HANDLE =
    platform::RegisterWindowMessage("UPM_PROCESS_HANDLE-{D741F7E2-9F58-11d5-A043-006067718D04}");
