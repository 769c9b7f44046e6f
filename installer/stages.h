// The steps of the installation that the copy engine, the removal log and the
// system changes carry out.  The installation sequence (sequence.cpp) calls
// them in its copy phase and final steps; until a part is built its functions
// keep the stand-ins of stages_pending.cpp, which do nothing (the folder
// creation excepted, so that the sequence can run through).  A part that is
// built removes its stand-ins from stages_pending.cpp.
#pragma once

#include <windows.h>

// Removal log.
void AllocLogBuffer();
int OpenLogFile(const char* path);
void WriteLogEntry(int kind, const char* text);
void CloseLog();
void LogUninstallEntries();
// The registered message "LOGACTION": wParam the kind, lParam the address of
// the text in this process.
LRESULT HandleLogAction(WPARAM kind, LPARAM text);

// Copy engine.
// 0 when the whole path was created, 1 when not (GetLastError tells why:
// ERROR_ALREADY_EXISTS for a folder that was there already).
int CreateDirectoryLogged(const char* path);
// NULL resets the total; a section adds its weight.  Returns the total.
int CountCopyWeight(const char* section);
// 1 when every line was handled, 0 when an entry failed.
int InstallCopyList(const char* section, char diskId);

// System changes.
void CreateShortcutGroups(HWND owner);
void WriteIniSection();
void WriteRegistrySection();
void RegisterAssociations();
void MakeWorldWriteable();
void RebootSystem();
