// The steps of the installation that the copy engine, the removal log and the
// system changes carry out.  The installation sequence (sequence.cpp) calls
// them in its copy phase and final steps.
#pragma once

#include <windows.h>

#include "copy_engine.h"  // CountCopyWeight, InstallCopyList
#include "paths.h"        // CreateDirectoryLogged
#include "removal_log.h"  // AllocLogBuffer, OpenLogFile, WriteLogEntry, CloseLog, LogUninstallEntries, HandleLogAction

// System changes.
void CreateShortcutGroups(HWND owner);
void WriteIniSection();
void WriteRegistrySection();
void RegisterAssociations();
void MakeWorldWriteable();
// Restarts Windows (ExitWindowsEx with the shutdown privilege); its result.
BOOL RebootSystem();
