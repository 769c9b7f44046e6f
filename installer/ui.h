// User-interface services of setup: the main window with its screens, the
// progress dialog with its percentage bar and status lines, the message boxes,
// the message pump with the cancel command, and the dialog procedures of the
// copy-error and insert-disk dialogs.  Every other part of setup reports to the
// user through these functions and nothing else; the copy engine and the system
// changes include this header.
//
// Texts are ANSI; string numbers are those of the language driver's table.
#pragma once

#include <windows.h>

#include "setup_state.h"  // AbortFlag, MainWindow, LanguageDriver
#include "texts.h"        // LoadText
#include "shared_ui.h"    // CenterWindow, StartSoundThread, WaitForSoundEnd (also in sweepout)

// AbortFlag (setup_state.h) is set to 1 when the main window is destroyed or
// the message pump meets a quit message, and is never cleared.  Every long
// loop of setup tests it.

// Command posted to the main window by F3 and by the progress dialog's Cancel
// button; the main window asks string 432 before it ends setup.
enum { CmdCancelSetup = 7 };

// ---- Texts and message boxes ------------------------------------------------

// String `id` as a Yes/No question (caption string 433, No is the default,
// system-modal): 1 for Yes, 0 for No.
int AskYesNo(HWND owner, UINT id);

// String `id` as a format filled with the arguments that follow (the caller
// passes exactly what the text needs), shown as a warning owned by the main
// window with caption string 433.  Returns the message box result.
int ShowWarning(UINT id, ...);

// setup's own message box, built in memory: with `flags` not 0 the buttons
// "&Ja", "&Nein", "&Hilfe", otherwise "&OK" and "&Hilfe".  6 for Yes or OK,
// 7 for No, Escape or the close box, -1 when it could not be built.
int ShowMessageBox(HWND owner, const char *text, UINT flags, DWORD helpContext);
INT_PTR CALLBACK MessageBoxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void SetMessageHelpFile(const char *file);

void SetArrowCursor(void);
void SetWaitCursor(void);

// ---- Message pump -------------------------------------------------------------

// Dispatches every waiting message; F3 becomes the cancel command.  1, or 0
// when a quit message was met (AbortFlag is then set).
int PumpMessages(void);
// PumpMessages for long loops that report often (the copy engine): only when
// 50 ms have passed since it last pumped, otherwise 1 at once, so F3, Cancel
// and the quit message are still answered within 50 ms.
int PumpMessagesWhenDue(void);
int IsCancelKey(const MSG *message);

// Waits for a process to end while the windows keep painting and F3 keeps
// working (PumpMessages between waits); gives up when a quit message comes.
void WaitForProcessPumping(HANDLE process);

// ---- Progress dialog ----------------------------------------------------------

// Takes one reference on the modeless progress dialog (template `templateId`,
// 0 for 400, of the language driver), creating it when there is none; range
// 100, position 0.  Returns the dialog.
HWND OpenProgressDialog(HWND owner, UINT templateId);
// Releases one reference; the last one destroys the dialog.
void CloseProgressDialog(void);

// The percentage bar 401 of the progress dialog.  1, or 0 without a dialog;
// ProgressGetPos gives 0 without a dialog.  ProgressGetPos gives the value at
// once; the bar draws a change at once unless it was changed less than 50 ms
// ago, and then with the next message pump (or ShowWaitingProgressStatus).
int ProgressSetRange(int range);
int ProgressSetPos(int position);
int ProgressStep(int step);
int ProgressGetPos(void);

// Status lines 4001 to 4004 of the progress dialog: the formatted text, cut in
// its middle with "..." when it is wider than the line.  Returns 0.
int SetProgressStatus(int controlId, const char *format, ...);
// The same for a line that changes with every file: a line drawn less than
// 50 ms ago keeps its text, and the new one waits for the next message pump
// (or ShowWaitingProgressStatus), so the latest text is always shown then.
int UpdateProgressStatus(int controlId, const char *format, ...);
// Shows the waiting status texts and the bar's waiting value; runs in every
// message pump and before each dialog and message box of setup.
void ShowWaitingProgressStatus(void);
int SetProgressItemText(int controlId, const char *text);
void ClearStatusTexts(HWND dialog);

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticTextWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RegisterProgressBarClass(HINSTANCE instance);
int RegisterStaticTextClass(HINSTANCE previousInstance, HINSTANCE instance);

// ---- Main window and screens --------------------------------------------------

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintBackground(HWND window);
HPALETTE CreateBluePalette(void);
// A screen line: field 1 picture file, fields 2 and 3 position in percent of
// the free space, fields 4 and 5 size in percent of the client area, field 6
// the link opened by a click.
void ShowScreen(const char *screenLine);
void NextScreen(void);
int HitTestScreen(POINT point);
void EnableMainForScreen(void);
void DrawMaskedBitmap(HDC dc, HBITMAP bitmap, int x, int y);
int GetScreenCaps(int index);
// A placeable metafile read from a file: its 22-byte header skipped, the rest
// made a metafile; none when the file cannot be read or holds no metafile.
HMETAFILE LoadPlaceableMetafile(const char *file);
// Frees the screen's picture objects (shut-down).
void FreeScreenPictures(void);

// ---- Dialogs shown by the copy engine -------------------------------------------

// Dialog 19 of the language driver.  Creation parameter: the message text
// (const char *).  Ends with 0 for "&Ende", 1 for "&Ignorieren", 2 for
// "&Wiederholen".
INT_PTR CALLBACK CopyErrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog 16 of the language driver.  Creation parameter: an InsertDiskRequest.
// Shows field 2 of the disk's line in section "disks" in control 12 and the
// folder in edit 11, and beeps; OK copies edit 11 back into `path` (261
// characters) and ends with 2, Abbruch ends with 1.
struct InsertDiskRequest {
  char diskId;
  char *path;  // 261 characters
};
INT_PTR CALLBACK InsertDiskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
