/*
 * Runs sweepout's user interface. It picks the user's language block, shows the modal confirm
 * dialog and the modeless progress dialog, and sends every message box through one wrapper that a
 * test hook can answer. Both dialogs fill in the side picture and put RemovedAppName in place of
 * "APPNAME" in their own and their children's texts, so that name must be set before they open.
 * ProgressDialog owns message boxes until the dialog is destroyed, and the quit message it then
 * posts ends RunMessageLoop. The waits keep dispatching messages so the dialog goes on painting.
 */
#include "sweepout_ui.h"

#include <string.h>

#include "shared_ui.h"
#include "sweepout_resources.h"
#include "sweepout_state.h"
#include "text.h"

namespace {

// Set only by SetMessageBoxHookForTest; while it is non-null, SweepoutMessageBox shows nothing.
MessageBoxHook messageBoxHook;
// Created when the confirm dialog first opens and kept for the whole process, so opening the
// dialog again creates no second font.
HFONT headingFont;

// ReplaceAppNamePlaceholder's buffer holds this many characters plus the terminator.
const UINT kWindowTextMax = 4095;

// The steps both dialogs take when they open: the side picture and the name.
void PrepareDialog(HWND dialog) {
    HWND picture = GetDlgItem(dialog, IDC_PICTURE);
    // With no loaded picture, or a template without the picture control, the dialog stays as it
    // is.
    if (SidePicture && picture)
        SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(SidePicture));
}

}  // namespace

void SelectLanguage() {
    char wanted[LANGUAGE_CODE_SIZE];
    GetProfileStringA("Intl", "sLanguage", "ENG", wanted, sizeof wanted);
    CharUpperA(wanted);
    if (strcmp(wanted, "ENU") == 0) CopyText(wanted, sizeof wanted, "ENG");
    // English stays chosen when no block matches before the search runs out of blocks.
    LanguageBase = 0;
    CopyText(LanguageCode, sizeof LanguageCode, "ENG");
    // Blocks lie 256 strings apart, and the first base without an IDS_LANGUAGE_CODE string ends
    // the search: with ENG at 0 and DEU at 256, the load at base 512 fails.
    for (UINT base = 0; base < 0xFF00; base += 256) {
        char code[20];
        if (LoadStringA(ProgramInstance, base + IDS_LANGUAGE_CODE, code, sizeof code) <= 0) return;
        if (strcmp(code, wanted) == 0) {
            LanguageBase = base;
            CopyText(LanguageCode, sizeof LanguageCode, code);
            return;
        }
    }
}

void SetMessageBoxHookForTest(MessageBoxHook hook) { messageBoxHook = hook; }

int SweepoutMessageBox(const char* text, const char* caption, UINT type) {
    if (messageBoxHook) return messageBoxHook(text, caption, type);
    return MessageBoxA(ProgressDialog, text, caption, type);
}

int ShowStringMessage(UINT textId, UINT captionId, UINT type) {
    // Both buffers start empty, so a string missing from the block shows as empty text.
    char text[200] = "";
    char caption[100] = "";
    LoadStringA(ProgramInstance, LanguageBase + textId, text, sizeof text);
    LoadStringA(ProgramInstance, LanguageBase + captionId, caption, sizeof caption);
    return SweepoutMessageBox(text, caption, type);
}

void RegisterUninstallClass(HINSTANCE instance) {
    WNDCLASSA wc = {};
    // DefDlgProcA with DLGWINDOWEXTRA lets dialog templates that name this class behave as
    // dialogs.
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SWEEPOUT));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "uninstall";
    RegisterClassA(&wc);
}

INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        LOGFONTA font = {};
        font.lfHeight = 20;
        font.lfWeight = 700;
        // Height 20 and weight 700 give a bold heading; the face name is left empty, so the system
        // picks the face.
        if (!headingFont) headingFont = CreateFontIndirectA(&font);
        SendDlgItemMessageA(dialog, IDC_HEADING, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont), FALSE);
        PrepareDialog(dialog);
        CenterWindow(dialog);
        ReplaceAppNamePlaceholder(dialog);
        // TRUE lets the system give the default control the focus.
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDYES);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {  // also Esc and the close box
            EndDialog(dialog, IDNO);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int ShowConfirmDialog() {
    INT_PTR result = DialogBoxParamA(ProgramInstance, MAKEINTRESOURCEA(IDD_CONFIRM), NULL, ConfirmDlgProc, 0);
    // Anything other than IDYES, including DialogBoxParamA's failure values 0 and -1, counts as
    // cancelled.
    return result == IDYES ? IDYES : IDNO;
}

INT_PTR CALLBACK RemovalProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        PrepareDialog(dialog);
        ReplaceAppNamePlaceholder(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            DestroyWindow(dialog);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The comparison keeps a newer progress dialog's handle; once cleared, later message boxes
        // have no owner, and the quit message ends RunMessageLoop.
        if (ProgressDialog == dialog) ProgressDialog = NULL;
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

HWND CreateProgressDialog(HINSTANCE instance) {
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, RemovalProgressDlgProc, 0);
    if (!dialog) return NULL;
    ProgressDialog = dialog;
    CenterWindow(dialog);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    return dialog;
}

int ReplaceAppNameInText(char* text, size_t size, const char* appName) {
    static const char kPlaceholder[] = "APPNAME";
    const size_t placeholderLength = sizeof kPlaceholder - 1;
    const size_t nameLength = strlen(appName);
    int replaced = 0;
    char* at = strstr(text, kPlaceholder);
    while (at) {
        size_t length = strlen(text);
        // length is at least 7 because the text holds the placeholder. Example: "Remove APPNAME"
        // (14 characters) with "Foo" needs 14-7+3=10 characters in 20 bytes, so it fits. The first
        // replacement that would not fit ends the loop, leaving that placeholder and every later
        // one.
        if (length - placeholderLength + nameLength >= size) break;  // would not fit
        // Moves the tail, terminator included, so that it starts right after where the name will
        // go.
        memmove(at + nameLength, at + placeholderLength, strlen(at + placeholderLength) + 1);
        memcpy(at, appName, nameLength);
        replaced = 1;
        // Searching on from after the inserted name keeps a name that contains APPNAME from being
        // expanded again.
        at = strstr(at + nameLength, kPlaceholder);
    }
    return replaced;
}

void ReplaceAppNamePlaceholder(HWND window) {
    char text[kWindowTextMax + 1];
    // The text is set again only when something was replaced; children are visited whatever the
    // parent's result.
    if (GetWindowTextA(window, text, sizeof text) > 0 && ReplaceAppNameInText(text, sizeof text, RemovedAppName))
        SetWindowTextA(window, text);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ReplaceAppNamePlaceholder(child);
}

void PumpPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void WaitPumping(HANDLE object, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPendingMessages();
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= milliseconds) return;
            left = milliseconds - elapsed;
        }
        // With no object the count is 0, so only waiting messages or the timeout end the wait.
        DWORD r = MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : NULL, FALSE, left, QS_ALLINPUT);
        // WAIT_OBJECT_0 plus the object count means messages are waiting; only then does the loop
        // pump and wait again.
        if (r != WAIT_OBJECT_0 + (object ? 1 : 0)) return;  // signalled, time over or failed
    }
}

void RunMessageLoop() {
    MSG msg;
    // GetMessageA returns -1 on error, so the test ends the loop on an error as well as on
    // WM_QUIT.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int CloseTrayToolWindow(const char* className) {
    HWND tool = FindWindowA(className, NULL);
    if (tool) PostMessageA(tool, WM_CLOSE, 0, 0);
    // At most 100 waits of 100 ms bound the wait at about 10 seconds.
    for (int tries = 0; tries < 100 && FindWindowA(className, NULL); ++tries)
        WaitPumping(NULL, 100);  // another program's window: its end can only be polled
    // Checked once more because the window may go away during the last wait.
    return FindWindowA(className, NULL) == NULL;
}
