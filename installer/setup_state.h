// Process-wide state of setup, declared here once and defined in
// setup_state.cpp.  RestartNeeded, which sweepout shares, is in
// installer-common/common_state.h.
#pragma once

#include "inf_script.h"
#include "text.h"

#include <windows.h>

// The folder the script and the disk sources are read from.
extern char SourceFolder[TEXT_BUFFER_SIZE];
// The installation folder chosen in the wizard; empty until it is confirmed.
extern char TargetFolder[TEXT_BUFFER_SIZE];
// The module whose string table and dialog templates setup uses.
extern HMODULE LanguageDriver;
extern HWND MainWindow;
extern char HelpFile[TEXT_BUFFER_SIZE];
extern int HelpAvailable;
extern char AppName[TEXT_BUFFER_SIZE];
extern char SelectedTypeSection[TEXT_BUFFER_SIZE];
// Set when the main window is destroyed or a quit message arrives; never cleared.
extern LONG AbortFlag;
// The FileFlags of the copy entry being installed (read by the removal log).
extern DWORD CurrentFileFlags;

// The script that lookups given no script use; NULL until one is loaded.
extern InfScript CurrentScript;

// Module ids, each ended by a NUL, the list ended by an empty id; a zero-filled
// block of at least SELECTED_MODULE_LIST_SIZE bytes allocated on first use,
// grown when the ids need more (modules.h: StoreModuleIds).
enum { SELECTED_MODULE_LIST_SIZE = 40000 };
extern char* SelectedModuleList;

// Removal-log entries collected in memory while no log file is open: a
// NUL-terminated text, at first LOG_BUFFER_SIZE bytes, grown with the entries.
enum { LOG_BUFFER_SIZE = 32768 };
extern char* LogBuffer;
