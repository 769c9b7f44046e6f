// The spine of setup: start-up, the conflict check, the wizard loop, the copy
// phase, the final steps and the shut-down.
#pragma once

#include <windows.h>

#include "text.h"

// State of the sequence besides setup_state.h.
extern char SetupFolder[TEXT_BUFFER_SIZE];  // setup's own folder
extern char BigTitle[TEXT_BUFFER_SIZE];     // drawn on the main window
extern char SmallTitle[TEXT_BUFFER_SIZE];
extern UINT LogActionMessage;               // the registered message "LOGACTION"
extern HBITMAP WizardBitmap;                // shown on every wizard page, or none
extern HMODULE Ctl3dModule;                 // the optional "CTL3D32.DLL", or none

// The whole installation (WinMain): 1 after the shut-down steps of a completed
// or cancelled wizard or a restart; 0 when setup stops without them, fails to
// start, or an installation is aborted in its copy phase;
// SetupExitUninstallNotStarted when a conflicting program's uninstaller could
// not be started.
int RunSetup(HINSTANCE instance, HINSTANCE previousInstance, const char* commandTail, int showCommand);

// Start-up up to the first slideshow screen: 1 ready, 0 failed.
int InitSetup(HINSTANCE instance, HINSTANCE previousInstance, int showCommand, const char* commandTail);

// The command-line rule: a tail whose first character is "A" or above (as a
// signed byte) replaces the source folder, whole and unchanged.  1 when the
// tail was taken or does not count, 0 when it is too long to form the script's
// path within 260 characters.
int ApplyCommandTail(const char* commandTail);

// Registers the 3D control library of the system folder for setup's dialogs
// when there is one; Ctl3dModule then holds it.
extern HMODULE Ctl3dModule;
void LoadCtl3d(HINSTANCE instance);

// Chooses the language driver (WIN.INI "Intl" "sLanguage"); setup's own German
// resources when none loads.  1 when a driver is set.
int LoadLanguageDriver(HINSTANCE instance);

// Asks whether a conflicting installed program (Uninstall subkey `name` under
// `root`) is to be removed and starts its uninstall command on Yes.
// CollisionRemoving when it started; CollisionUninstallNotStarted (after
// saying so) when the command could not be started; else CollisionKept.
enum { CollisionKept = 0, CollisionRemoving = 1, CollisionUninstallNotStarted = 2 };
int CheckCollision(HKEY root, const char* name);

// setup's exit code when the user chose to remove a conflicting program whose
// uninstall command could not be started.
enum { SetupExitUninstallNotStarted = 2 };

// Starts an uninstall command: a quoted or ".exe"-ended program path is the
// program, the rest its parameters; the program is named to CreateProcessA
// explicitly, so a path with blanks cannot start another program.  1 started.
int StartUninstallCommand(const char* command);

// Free bytes available to the user on the drive or share of `path` (64 bits);
// 0 without a drive or share root or when the query fails.
ULONGLONG GetFreeDiskSpace(const char* path);

// The free-space check of the target folder and the Windows folder's drive,
// with its warning: 1 when there is room.
int CheckFreeSpace(void);

// Runs every line of a section (field 1 program or file, field 2 parameters)
// in TargetFolder; with `wait` one after the other, pumping messages.
void RunProgramSection(HWND owner, const char* section, int wait);

// Releases everything; returns 1.
int ShutdownSetup(void);

// Deletes the files that "MORLIN.LST" beside setup lists (NUL-separated names
// inside setup's folder), then the list itself.
void DeleteListedFiles(void);
