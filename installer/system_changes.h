// The system changes of setup after the copy phase: program groups and
// shortcuts, INI entries, registry values, file associations and write access
// for the users on chosen paths; the shell-folder lookups and the shortcut
// writer they rest on; and the restart.  Each step writes the removal-log
// entries of what it changed.
#pragma once

#include <stddef.h>
#include <windows.h>

// Members of a ShortcutInfo that CreateShellLink applies: only those whose bit
// is set in flags.
enum {
    ShortcutDescription = 1,
    ShortcutArguments = 2,
    ShortcutIcon = 4,
    ShortcutWorkingFolder = 8,
    ShortcutHotkey = 16,
    ShortcutShowCommand = 32,
};

struct ShortcutInfo {
    char target[MAX_PATH];
    DWORD flags;
    char description[MAX_PATH];
    char arguments[MAX_PATH];
    char iconFile[MAX_PATH];
    int iconIndex;
    char workingFolder[MAX_PATH];
    int showCommand;
    WORD hotkey;
};

// Saves a shell link file; the COM result, negative on failure.
HRESULT CreateShellLink(const char* linkPath, const ShortcutInfo* info);

// Opens a file or folder to the users: adds to its access list one Modify
// entry for the built-in Users group, inherited by what a folder holds.  The
// list is never replaced and nobody gets full control.  Refused (0, nothing
// changed) for the paths IsWorldAccessRefused names; 1 when it was set.
int SetWorldAccess(const char* path);

// 1 for a path that is never opened to the users: not a full path, a drive or
// share root, the Windows folder, a system folder or a program-files root.
int IsWorldAccessRefused(const char* path);

// The list SetWorldAccess sets: `current` with the Users entry added
// (inheritable for a folder); LocalAlloc memory, NULL on failure.
PACL BuildWorldAccessList(PACL current, int isFolder);

// A value of the Shell Folders key ("common " + name under HKEY_LOCAL_MACHINE
// for an administrator on the NT family); out empty when it can't be read.
void GetShellFolder(const char* name, char* out, size_t size);
void GetProgramsFolder(char* out, size_t size);
void GetDesktopFolder(char* out, size_t size);
void GetStartupFolder(char* out, size_t size);
// 1 with the Quick Launch folder in out when it exists or was created.
int GetQuickLaunchFolder(char* out, size_t size);
// 1 when Internet Explorer 4 or later is installed (it brings Quick Launch).
int HasQuickLaunch();
// 1 with the per-user application data folder in out.
int GetAppDataFolder(char* out, size_t size);

// Tests: the keys that stand for HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER in
// the Shell Folders, application data, Internet Explorer and RunOnce keys
// (NULL: the real roots), so that a test keeps its values below a key of its
// own.
void OverrideShellRootsForTest(HKEY machine, HKEY user);

// The call that ends the Windows session; tests replace it so that no test
// ever restarts the machine (under Wine it ends the session).
typedef BOOL (WINAPI* ExitWindowsProc)(UINT flags, DWORD reason);
ExitWindowsProc SetExitWindowsProcForTest(ExitWindowsProc proc);

// Puts a command into the first free value "0" to "99" of the per-user RunOnce
// key; 1 when it was written.
int AddRunOnceEntry(const char* command);
// Has setup started again after the restart (its quoted path as a RunOnce
// entry) and restarts Windows; the result of the restart call.
BOOL RestartAfterReboot();
