// <windows.h> for the Win32 platform files, without the A/W macros that would rename our
// own functions of the same names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef PostMessage
#undef PeekMessage
#undef RegisterWindowMessage
#undef GetCurrentDirectory
#undef FindFirstFile
#undef FindNextFile
