// The plain Windows message boxes that the copy engine, the removal log and
// the warnings show (the overwrite and version questions, the optional-part
// question, the log failure, ShowWarning's messages).  They pass through here so that tests can read the text and
// caption and give the answer.
#pragma once

#include <windows.h>

// MessageBoxA, or the test hook when one is set.  Returns the button pressed
// (IDYES, IDNO, IDCANCEL, IDOK).
int SetupBox(HWND owner, const char* text, const char* caption, UINT type);

typedef int (*SetupBoxHook)(HWND owner, const char* text, const char* caption, UINT type);
// Sets the hook (NULL: MessageBoxA again); returns the previous one.
SetupBoxHook SetSetupBoxHook(SetupBoxHook hook);
