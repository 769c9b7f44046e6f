// Texts, message boxes, the message pump and the cursors of setup.
#include <stdarg.h>
#include <stdio.h>

#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "ui.h"

namespace {

// The help file that the message box's Help button opens and that WM_DESTROY closes again;
// SetMessageHelpFile fills it, and it keeps that value until the next call.
char messageHelpFile[MAX_PATH];

// What ShowMessageBox hands to its dialog procedure.
struct MessageBoxRequest {
    // Drawn as the box's text and also measured first, so that the box takes its size from it.
    const char *text;
    // Zero gives OK and Help; any nonzero value, whatever its bits, gives Yes, No and Help.
    UINT flags;
    // Kept in the dialog's DWLP_USER slot and handed to WinHelpA each time Help is pressed.
    DWORD helpContext;
};

// Creates a visible child with `id` as its control id and the parent's instance; returns NULL when
// the class cannot be created.
HWND CreateChild(HWND parent, const char *className, const char *text, DWORD style, int x, int y,
                 int w, int h, int id) {
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
                           NULL);
}

}  // namespace

// Both texts load into 256-byte buffers; returns 1 only for Yes, and since the second button is
// the default, Enter answers No.
int AskYesNo(HWND owner, UINT id) {
    char text[256], caption[256];
    LoadText(id, text);
    LoadText(IDS_ERROR_CAPTION, caption);
    return MessageBoxA(owner, text, caption,
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL) == IDYES;
}

// The text at `id` is a printf format filled from the extra arguments; vsnprintf cuts the result
// at 2999 characters, and it is shown over MainWindow with the error caption.
int ShowWarning(UINT id, ...) {
    char format[256], caption[256], text[3000];
    LoadText(id, format);
    LoadText(IDS_ERROR_CAPTION, caption);
    va_list args;
    va_start(args, id);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return SetupBox(MainWindow, text, caption, MB_ICONWARNING | MB_SYSTEMMODAL);
}

int ShowMessageBox(HWND owner, const char *text, UINT flags, DWORD helpContext) {
    // An in-memory template with no controls and size 0: the dialog procedure
    // builds the text, icon and buttons and sizes the box to the text.
    static const wchar_t caption[] = L"Setup...";
    // The header, then the menu and class words, then the caption with its wide NUL, then one
    // zeroed WORD.
    const size_t size = sizeof(DLGTEMPLATE) + 2 * sizeof(WORD) + sizeof caption + sizeof(WORD);
    // GMEM_ZEROINIT leaves the control count, position and size of the template at 0.
    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, size);
    // -1 is also what DialogBoxIndirectParamA returns when it cannot create the dialog.
    if (!block) return -1;
    DLGTEMPLATE *t = static_cast<DLGTEMPLATE *>(GlobalLock(block));
    t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    WORD *p = reinterpret_cast<WORD *>(t + 1);
    *p++ = 0;  // no menu
    *p++ = 0;  // default class
    memcpy(p, caption, sizeof caption);
    MessageBoxRequest request = {text, flags, helpContext};
    // The owner's instance, or the process's own when there is no owner.
    HINSTANCE instance = owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE))
                               : GetModuleHandleA(NULL);
    // Blocks until MessageBoxDlgProc calls EndDialog, so `request` on this stack frame outlives
    // the dialog; the result is the id of the button that ended it.
    INT_PTR result = DialogBoxIndirectParamA(instance, t, owner, MessageBoxDlgProc,
                                             reinterpret_cast<LPARAM>(&request));
    // The template is released only after the dialog has closed.
    GlobalUnlock(block);
    GlobalFree(block);
    return static_cast<int>(result);
}

INT_PTR CALLBACK MessageBoxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const MessageBoxRequest *request = reinterpret_cast<const MessageBoxRequest *>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, request->helpContext);
        HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
        // Measuring width: three quarters of the full-screen width less 37.5 pixels; at 1024
        // pixels that is (12288 - 600) / 16 = 730, and the text wraps there.
        RECT r = {0, 0, (12 * GetSystemMetrics(SM_CXFULLSCREEN) - 600) / 16,
                  GetSystemMetrics(SM_CYFULLSCREEN)};
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, font);
        // With DT_CALCRECT nothing is drawn; r shrinks or grows to the wrapped text's extent.
        DrawTextA(dc, request->text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        // The text starts at x 52, right of the 32-pixel icon at x 10, which is centred on the
        // text's height.
        int w = r.right - r.left, h = r.bottom - r.top;
        CreateChild(dialog, "static", request->text, 0, 52, 15, w, h, 7001);
        HWND icon = CreateChild(dialog, "static", "", SS_ICON, 10, (h - 2) / 2, 32, 32, 7002);
        SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(NULL, IDI_QUESTION)), 0);
        // W is the client width, 52 to the left of the text and 10 to its right; the buttons sit
        // 15 pixels below the text.
        int W = w + 62, y = h + 30;
        // Each 60-pixel button is centred on a quarter or third of W; with W = 300, Yes starts at
        // 45, No at 120 and Help at 195.
        if (request->flags) {
            CreateChild(dialog, "button", "&Ja", WS_TABSTOP | BS_DEFPUSHBUTTON, W / 4 - 30, y, 60, 25, 6);
            CreateChild(dialog, "button", "&Nein", WS_TABSTOP, W / 2 - 30, y, 60, 25, 7);
            // Ids 6, 7 and 9 equal IDYES, IDNO and IDHELP; the OK button also uses 6, so OK
            // returns 6.
            CreateChild(dialog, "button", "&Hilfe", WS_TABSTOP, 3 * W / 4 - 30, y, 60, 25, 9);
        } else {
            CreateChild(dialog, "button", "&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, W / 3 - 30, y, 60, 25, 6);
            CreateChild(dialog, "button", "&Hilfe", WS_TABSTOP, 2 * W / 3 - 30, y, 60, 25, 9);
        }
        // 70 is the 15 above the text, the 15 gap, the 25-pixel buttons and 15 below them.
        RECT frame = {0, 0, W, h + 70};
        // Turns the client size into a window size that includes the caption and frame.
        AdjustWindowRect(&frame, GetWindowLongA(dialog, GWL_STYLE), FALSE);
        SetWindowPos(dialog, NULL, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Every child gets the font that the text was measured with, so the drawn text fits the
        // measured rectangle.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        CenterWindow(dialog);
        // Enter presses button 6 (Yes or OK).
        SendMessageA(dialog, DM_SETDEFID, 6, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 6:
        case 7:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDCANCEL:  // Escape or the close box answer No
            EndDialog(dialog, 7);
            return TRUE;
        case 9:
            // Help leaves the box open.
            WinHelpA(dialog, messageHelpFile, HELP_CONTEXT,
                     static_cast<ULONG_PTR>(GetWindowLongPtrA(dialog, DWLP_USER)));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Closes any help window opened from the box.
        WinHelpA(dialog, messageHelpFile, HELP_QUIT, 0);
        break;
    }
    return FALSE;
}

void SetMessageHelpFile(const char *file) { CopyText(messageHelpFile, sizeof messageHelpFile, file); }

void SetArrowCursor(void) { SetCursor(LoadCursorA(NULL, IDC_ARROW)); }
void SetWaitCursor(void) { SetCursor(LoadCursorA(NULL, IDC_WAIT)); }

// F3 is swallowed and turned into CmdCancelSetup posted to MainWindow, so it cancels whichever
// window has the focus.
int IsCancelKey(const MSG *message) {
    if (message->message != WM_KEYDOWN || message->wParam != VK_F3) return 0;
    PostMessageA(MainWindow, WM_COMMAND, CmdCancelSetup, 0);
    return 1;
}

// MsgWaitForMultipleObjects returns WAIT_OBJECT_0 only when the process ends; when input arrives,
// the loop pumps again, and it stops early once PumpMessages sees WM_QUIT.
void WaitForProcessPumping(HANDLE process) {
    while (PumpMessages() && MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    }
}

// Drains the queue without waiting; returns 0 when a WM_QUIT was among the messages, after setting
// AbortFlag.
int PumpMessages(void) {
    ShowWaitingProgressStatus();
    int result = 1;
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            AbortFlag = 1;
            result = 0;
            // The remaining messages are still dispatched after WM_QUIT.
            continue;
        }
        if (IsCancelKey(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return result;
}

// Pumps at most once per 50 ms and otherwise returns 1 without pumping; the unsigned difference
// stays correct when GetTickCount wraps.
int PumpMessagesWhenDue(void) {
    static DWORD pumpedAt;
    // Makes the first call pump, whatever pumpedAt holds.
    static bool pumped;
    DWORD now = GetTickCount();
    if (pumped && now - pumpedAt < 50) return 1;
    pumped = true;
    pumpedAt = now;
    return PumpMessages();
}
