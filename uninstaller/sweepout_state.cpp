/*
 * Defines the process-wide state declared in sweepout_state.h; everything starts zeroed except the
 * English language code.
 */
#include "sweepout_state.h"

HINSTANCE ProgramInstance;
UINT LanguageBase;
char LanguageCode[LANGUAGE_CODE_SIZE] = "ENG";
char RemovedAppName[APP_NAME_SIZE];
HBITMAP SidePicture;
HWND ProgressDialog;
DWORD DeletedFiles;
DWORD DeletedRegistryEntries;
DWORD DeletedShortcuts;
DWORD DeletedFolders;
