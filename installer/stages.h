// The steps of the installation that the copy engine, the removal log and the
// system changes carry out.  The installation sequence (sequence.cpp) calls
// them in its copy phase and final steps; until a part is built its functions
// keep the stand-ins of stages_pending.cpp, which do nothing.  A part that is
// built removes its stand-ins from stages_pending.cpp and is declared by its
// own header.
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
void RebootSystem();
