// Process-wide state of sweepout, declared once here and defined in
// sweepout_state.cpp.
#pragma once

#include <windows.h>

enum { APP_NAME_SIZE = 256, LANGUAGE_CODE_SIZE = 19 };

// The program's instance (resources: dialogs, string tables, icon).
extern HINSTANCE ProgramInstance;
// String-table base of the chosen language (0 "ENG", 256 "DEU") and its code.
extern UINT LanguageBase;
extern char LanguageCode[LANGUAGE_CODE_SIZE];
// The application name from the removal log's first line; empty until read.
extern char RemovedAppName[APP_NAME_SIZE];
// The side picture loaded from "wizard.bmp" beside the log, or none.
extern HBITMAP SidePicture;
// The progress dialog: owner of every later message box; none before it exists.
extern HWND ProgressDialog;
// What the removal pass has acted on (attempts, not successes).
extern DWORD DeletedFiles;
extern DWORD DeletedRegistryEntries;
extern DWORD DeletedShortcuts;
extern DWORD DeletedFolders;
