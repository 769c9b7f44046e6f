// The uninstaller's flow: the command line, the restart from a temporary copy
// (so that the program's own file can be deleted), and the whole run from the
// removal log to the user's OK.
#pragma once

#include <windows.h>

#include <stddef.h>

// The window class of the other product's tray tool, closed before removal.
extern const char TrayToolClass[];

// Acts on the command-line tail (after the program name): empty, "-" and a
// log path, or a log path; see sweepout.cpp.
void RunCommandLine(const char* tail);

// Starts a copy of the running program from the TEMP folder with the
// argument.  0 started, 1 failed (the copy is then deleted again).
int RelaunchFromTempCopy(const char* argument);

// The whole uninstallation for the log the argument names.  0.
int RunUninstall(const char* argument);

// The log path of an argument: between double quotes when it begins with one,
// else the whole argument; "morlin.log" when empty.  0 when it does not fit.
int LogPathFromArgument(const char* argument, char* path, size_t size);

// The application name from a log text: the text after a first 'J' up to the
// first CR or LF, cut to size - 1 characters; "Anwendung" for a log without
// any CR or LF; empty when the log does not begin with 'J'.
void AppNameFromLog(const char* logText, char* name, size_t size);

// The pre-scan: stops the logged services and collects the files that the
// removal will delete (shared files whose count keeps them are left out);
// then 1 when one of them is open elsewhere without sharing.
int AnyLoggedFileInUse(const char* logText);

// The sound thread's body: loads the sound library beside the sound file and
// plays it.
DWORD WINAPI UninstallSoundThreadProc(LPVOID path);
