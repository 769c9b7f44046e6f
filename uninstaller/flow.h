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

// Makes a new folder in the TEMP folder, named "UKV" and random digits, whose
// access list lets only the user running this process in; 1 with its path.
int MakePrivateTempFolder(char* folder, size_t size);

// Starts a copy of the running program, in a folder that MakePrivateTempFolder
// made, with the argument.  0 started (copy and folder are deleted at the next
// restart), 1 failed (both are deleted again at once).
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

// Starts again the services that the last pre-scan stopped.
void StartStoppedServices();

// The pre-scan and, when a logged file is in use, the question whether to go
// on; 1 to remove.  On No the services the pre-scan stopped are started again.
int ConfirmRemoval(const char* logText);

// The sound thread's body: loads the sound library beside the sound file and
// plays it.
DWORD WINAPI UninstallSoundThreadProc(LPVOID path);
