// sweepout's windows and messages: the language choice, the one message-box
// wrapper, the confirm and progress dialogs, the "APPNAME" placeholder, the
// message pumps and the close request to the tray tool.
#pragma once

#include <windows.h>

#include <stddef.h>

// Reads sLanguage from WIN.INI's [Intl] section and chooses the string block
// whose language code matches it ("ENU" counts as "ENG"); English when none does.
void SelectLanguage();

// The one way sweepout shows a message box: owner the progress dialog (or none).
int SweepoutMessageBox(const char* text, const char* caption, UINT type);

// Shows the strings base + textId and base + captionId of the chosen language.
int ShowStringMessage(UINT textId, UINT captionId, UINT type);

// Tests: answers message boxes instead of showing them; NULL shows them again.
typedef int (*MessageBoxHook)(const char* text, const char* caption, UINT type);
void SetMessageBoxHookForTest(MessageBoxHook hook);

// Registers the window class "uninstall" that the dialog templates name.
void RegisterUninstallClass(HINSTANCE instance);

// The modal confirm dialog: 6 to go on, 7 cancelled.
int ShowConfirmDialog();
INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the progress dialog (modeless, no owner), centres, shows and paints it.
HWND CreateProgressDialog(HINSTANCE instance);
INT_PTR CALLBACK RemovalProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces "APPNAME" by the application name in the text (size bytes).  The
// search goes on after each inserted name, so a name that itself holds
// "APPNAME" is inserted once; a replacement that would not fit is left out.
// Returns 1 when something was replaced.
int ReplaceAppNameInText(char* text, size_t size, const char* appName);

// Does it for the window's text and, recursively, for each child window's.
void ReplaceAppNamePlaceholder(HWND window);

// Translates and dispatches every waiting message of the thread, without waiting.
void PumpPendingMessages();

// Waits until the object is signalled (none: only the time) or the time is
// over (INFINITE: no limit), dispatching the thread's messages meanwhile, so
// the progress dialog keeps painting.
void WaitPumping(HANDLE object, DWORD milliseconds);

// GetMessage, TranslateMessage and DispatchMessage until WM_QUIT.
void RunMessageLoop();

// Asks the window of this class to close and waits for it (10 s at most),
// pumping messages.  1 when no such window is left.
int CloseTrayToolWindow(const char* className);
