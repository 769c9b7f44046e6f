// Resource identifiers of sweepout, shared by sweepout.rc and the code.
#pragma once

#define IDD_CONFIRM 101
#define IDD_PROGRESS 104

#define IDC_HEADING 1000
#define IDC_FILES_COUNT 1001
#define IDC_REGISTRY_COUNT 1002
#define IDC_SHORTCUTS_COUNT 1003
#define IDC_FOLDERS_COUNT 1004
#define IDC_PICTURE 1005

#define IDI_SWEEPOUT 1000
#define IDB_SIDE 1717

// String numbers within one language's block; the block of a language starts
// at its base (0 ENG, 256 DEU).
#define IDS_LANGUAGE_CODE 256
#define IDS_UNREGISTER_CAPTION 257
#define IDS_LOG_MISSING 259
#define IDS_LOG_MISSING_CAPTION 260
#define IDS_MODULE_NOT_LOADED 261
#define IDS_NO_UNREGISTER 262
