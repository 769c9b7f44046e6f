// The modeless progress dialog, its percentage bar ("pro"), the flicker-free
// text control ("stext") and the status lines.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "ui.h"
#include "wizard.h"

namespace {

HWND progressDialog;
int progressReferences;

const int kBarId = IDC_PROGRESS_BAR;
const int kFirstStatusLine = IDC_STATUS_1, kLastStatusLine = IDC_STATUS_4;

// Messages of the "pro" bar.
enum {
    BarSetRange = WM_USER,
    BarSetPos = WM_USER + 4,
    BarStep = WM_USER + 8,
    BarGetPos = WM_USER + 20,
};
// Window bytes of a bar: the range at 0, the position at 4.
enum { BarRangeOffset = 0, BarPosOffset = 4 };

const COLORREF kBarColour = RGB(0, 0, 255);
const COLORREF kBarTextColour = RGB(255, 255, 255);

// What the bar shows for its range and position: the percentage and the
// pixel column where its colours swap.  `right` is the inner right edge (the
// client area less the frame).  A range of 0 counts as 1, a position above
// the range as the range.
struct BarFace {
    int percent;
    int split;
};

BarFace FaceFor(LONG range, LONG pos, LONG right) {
    if (range == 0) range = 1;
    if (pos > range) pos = range;
    BarFace face = {static_cast<int>(static_cast<LONGLONG>(pos) * 100 / range),
                    static_cast<int>(static_cast<LONGLONG>(pos) * right / range) + 1};
    return face;
}

bool SameFace(const BarFace &a, const BarFace &b) { return a.percent == b.percent && a.split == b.split; }

LONG InnerRight(HWND bar) {
    RECT r;
    GetClientRect(bar, &r);
    InflateRect(&r, -1, -1);
    return r.right;
}

BarFace FaceOf(HWND bar) {
    return FaceFor(GetWindowLongA(bar, BarRangeOffset), GetWindowLongA(bar, BarPosOffset), InnerRight(bar));
}

// The bar and the status lines are redrawn at once at most this often while
// files are copied; in between their new state waits for the next message
// pump (which the copy engine runs as often).
const DWORD kRedrawInterval = 50;

DWORD barPaintedAt;
bool barPainted;

bool Due(DWORD* shownAt, bool* shown) {
    DWORD now = GetTickCount();
    if (*shown && now - *shownAt < kRedrawInterval) return false;
    *shownAt = now;
    *shown = true;
    return true;
}

// A new value changes the bar only where what it shows changes; it is
// painted at once unless it was painted less than 50 ms ago.
void StoreBarValue(HWND bar, int offset, LONG value) {
    if (GetWindowLongA(bar, offset) == value) return;
    BarFace before = FaceOf(bar);
    SetWindowLongA(bar, offset, value);
    if (SameFace(FaceOf(bar), before)) return;
    InvalidateRect(bar, NULL, FALSE);
    if (Due(&barPaintedAt, &barPainted)) UpdateWindow(bar);
}

void PaintBar(HWND bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    RECT r;
    GetClientRect(bar, &r);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
    BarFace face = FaceFor(GetWindowLongA(bar, BarRangeOffset), GetWindowLongA(bar, BarPosOffset), r.right);
    char text[16];
    FormatText(text, sizeof text, "%3d%%", face.percent);
    SIZE extent;
    GetTextExtentPoint32A(dc, text, 4, &extent);
    int split = face.split;
    int tx = (r.right - extent.cx) / 2, ty = (r.bottom - extent.cy) / 2;
    RECT left = {r.left, r.top, split, r.bottom};
    RECT right = {split, r.top, r.right, r.bottom};
    SetBkColor(dc, kBarColour);
    SetTextColor(dc, kBarTextColour);
    ExtTextOutA(dc, tx, ty, ETO_OPAQUE | ETO_CLIPPED, &left, text, 4, NULL);
    SetBkColor(dc, kBarTextColour);
    SetTextColor(dc, kBarColour);
    ExtTextOutA(dc, tx, ty, ETO_OPAQUE | ETO_CLIPPED, &right, text, 4, NULL);
    EndPaint(bar, &ps);
}

int TextWidth(HDC dc, const char *text) {
    SIZE s;
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &s);
    return s.cx;
}

// Formats into text (size bytes); a text longer than that loses characters
// from its middle, replaced by "...", never its end, where a path's file name
// stands.
void FormatKeepingTheEnd(char *text, size_t size, const char *format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    char *full = length > 0 ? static_cast<char *>(LocalAlloc(LMEM_FIXED, static_cast<size_t>(length) + 1)) : NULL;
    if (!full) {
        vsnprintf(text, size, format, args);  // bounded: without memory the end is cut
        return;
    }
    vsnprintf(full, static_cast<size_t>(length) + 1, format, args);
    if (static_cast<size_t>(length) < size) {
        CopyText(text, size, full);
    } else {
        size_t tail = (size - 4) / 2, head = size - 4 - tail;
        CopyTextN(text, size, full, head);
        AppendText(text, size, "...");
        AppendText(text, size, full + length - tail);
    }
    LocalFree(full);
}

// The bar's range and position as the copy engine and the system changes
// set them, and the values last sent to the bar control.  The control is
// told only when what it draws changes, and at most every 50 ms: the copy
// engine moves the bar several times for every file, and under Wine every
// change told to the control costs several calls to the Wine server (the
// control stores the values in its window bytes and invalidates itself).  A
// change in between waits for the next message pump, or for the next dialog
// or message box, which tell the control the latest values.
LONG barRange = 100, barPos = 0;
LONG sentRange = 100, sentPos = 0;
LONG barRight;  // the bar's inner right edge, taken when the dialog is made
DWORD barToldAt;
bool barTold;

bool BarWaiting() {
    return progressDialog && !SameFace(FaceFor(barRange, barPos, barRight), FaceFor(sentRange, sentPos, barRight));
}

void TellBar() {
    if (sentRange != barRange) {
        sentRange = barRange;
        SendDlgItemMessageA(progressDialog, kBarId, BarSetRange, static_cast<WPARAM>(barRange), 0);
    }
    if (sentPos != barPos) {
        sentPos = barPos;
        SendDlgItemMessageA(progressDialog, kBarId, BarSetPos, static_cast<WPARAM>(barPos), 0);
    }
}

void ShowBar() {
    if (BarWaiting() && Due(&barToldAt, &barTold)) TellBar();
}

}  // namespace

HWND OpenProgressDialog(HWND owner, UINT templateId) {
    ++progressReferences;
    if (!progressDialog) {
        progressDialog = CreateDialogParamA(LanguageDriver ? LanguageDriver : GetModuleHandleA(NULL),
                                            MAKEINTRESOURCEA(templateId ? templateId : IDD_PROGRESS), owner,
                                            ProgressDlgProc, 0);
        if (progressDialog) {
            ShowWindow(progressDialog, SW_SHOWNORMAL);
            UpdateWindow(progressDialog);
            // The new bar holds what its WM_CREATE gave it.
            HWND bar = GetDlgItem(progressDialog, kBarId);
            barRight = bar ? InnerRight(bar) : 0;
            barRange = sentRange = bar ? GetWindowLongA(bar, BarRangeOffset) : 100;
            barPos = sentPos = bar ? GetWindowLongA(bar, BarPosOffset) : 0;
            barTold = false;  // the first change is told at once
        }
    }
    ProgressSetRange(100);
    ProgressSetPos(0);
    return progressDialog;
}

void CloseProgressDialog(void) {
    if (progressReferences <= 0) return;  // never below 0
    if (--progressReferences == 0 && progressDialog) {
        DestroyWindow(progressDialog);
        progressDialog = NULL;
    }
}

int ProgressSetRange(int range) {
    if (!progressDialog) return 0;
    barRange = range;
    ShowBar();
    return 1;
}

int ProgressSetPos(int position) {
    if (!progressDialog) return 0;
    barPos = position;
    ShowBar();
    return 1;
}

int ProgressStep(int step) {
    if (!progressDialog) return 0;
    barPos += step;
    ShowBar();
    return 1;
}

int ProgressGetPos(void) { return progressDialog ? static_cast<int>(barPos) : 0; }

void ClearStatusTexts(HWND dialog) {
    if (!dialog) dialog = progressDialog;
    if (!dialog) return;
    for (int id = kFirstStatusLine; id <= kLastStatusLine; ++id) SetDlgItemTextA(dialog, id, "");
}

int SetProgressItemText(int controlId, const char *text) {
    if (!progressDialog) return 0;
    SetDlgItemTextA(progressDialog, controlId, text);
    return 1;
}

namespace {

const int kStatusLength = 200;

// The text without i characters of its middle, which "..." replaces.
void Shorten(const char *text, int length, int i, char *out, size_t size) {
    int head = (length - i) / 2;
    CopyTextN(out, size, text, head);
    AppendText(out, size, "...");
    AppendText(out, size, text + head + i);
}

// Shows a status text in its line: a text wider than the line loses ever more
// characters from its middle, replaced by "...", until it fits or nothing
// more can go.  Each character more that goes makes the text narrower, so the
// fewest that make it fit are found by halving.
void ShowStatusText(int controlId, char *text) {
    HWND control = progressDialog ? GetDlgItem(progressDialog, controlId) : NULL;
    if (!control) return;
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    int length = static_cast<int>(strlen(text));
    if (length > 4 && TextWidth(dc, text) > client.right) {
        char shortened[kStatusLength + 3];
        int low = 4, high = length - 1;  // the last one tried stands when none fits
        while (low < high) {
            int middle = (low + high) / 2;
            Shorten(text, length, middle, shortened, sizeof shortened);
            if (TextWidth(dc, shortened) > client.right) low = middle + 1;
            else high = middle;
        }
        Shorten(text, length, low, shortened, sizeof shortened);
        CopyText(text, kStatusLength, shortened);
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    char shown[kStatusLength + 3];
    if (GetWindowTextA(control, shown, sizeof shown) != static_cast<int>(strlen(text)) || strcmp(shown, text) != 0)
        SetWindowTextA(control, text);
}

// The status lines 4001 to 4004 as UpdateProgressStatus keeps them: the text
// waiting to be shown and when the line was last drawn.
struct StatusLine {
    char waiting[kStatusLength];
    bool pending;
    bool shown;
    DWORD shownAt;
};
StatusLine statusLines[kLastStatusLine - kFirstStatusLine + 1];

StatusLine *StatusLineOf(int controlId) {
    if (controlId < kFirstStatusLine || controlId > kLastStatusLine) return NULL;
    return &statusLines[controlId - kFirstStatusLine];
}

}  // namespace

int SetProgressStatus(int controlId, const char *format, ...) {
    char text[kStatusLength];
    va_list args;
    va_start(args, format);
    FormatKeepingTheEnd(text, sizeof text, format, args);
    va_end(args);
    if (StatusLine *line = StatusLineOf(controlId)) line->pending = false;  // this text supersedes a waiting one
    ShowStatusText(controlId, text);
    return 0;
}

int UpdateProgressStatus(int controlId, const char *format, ...) {
    char text[kStatusLength];
    va_list args;
    va_start(args, format);
    FormatKeepingTheEnd(text, sizeof text, format, args);
    va_end(args);
    StatusLine *line = StatusLineOf(controlId);
    if (!line || Due(&line->shownAt, &line->shown)) {
        if (line) line->pending = false;
        ShowStatusText(controlId, text);
    } else {
        CopyText(line->waiting, sizeof line->waiting, text);
        line->pending = true;
    }
    return 0;
}

void ShowWaitingProgressStatus(void) {
    if (BarWaiting()) {
        barToldAt = GetTickCount();
        barTold = true;
        TellBar();
    }
    for (int id = kFirstStatusLine; id <= kLastStatusLine; ++id) {
        StatusLine *line = StatusLineOf(id);
        if (!line->pending) continue;
        line->pending = false;
        line->shownAt = GetTickCount();
        ShowStatusText(id, line->waiting);
    }
}

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ClearStatusTexts(dialog);
        LayoutDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) PostMessageA(MainWindow, WM_COMMAND, CmdCancelSetup, 0);
        return TRUE;
    case WM_DESTROY:
        // Destroyed with its owner, the main window: forget it, so the progress
        // functions do nothing from now on.
        if (dialog == progressDialog) progressDialog = NULL;
        break;
    }
    return FALSE;
}

LRESULT CALLBACK ProgressBarWndProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetWindowLongA(bar, BarRangeOffset, 100);
        SetWindowLongA(bar, BarPosOffset, 0);
        return 0;
    case BarSetRange:
        StoreBarValue(bar, BarRangeOffset, static_cast<LONG>(wParam));
        return 0;
    case BarSetPos:
        StoreBarValue(bar, BarPosOffset, static_cast<LONG>(wParam));
        return 0;
    case BarStep:
        StoreBarValue(bar, BarPosOffset, GetWindowLongA(bar, BarPosOffset) + static_cast<LONG>(wParam));
        return 0;
    case BarGetPos:
        return GetWindowLongA(bar, BarPosOffset);
    case WM_PAINT:
        PaintBar(bar);
        return 0;
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

LRESULT CALLBACK StaticTextWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        InvalidateRect(window, NULL, FALSE);
        UpdateWindow(window);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        char text[128];
        int n = GetWindowTextA(window, text, sizeof text);
        RECT r;
        GetClientRect(window, &r);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, text, n, NULL);
        EndPaint(window, &ps);
        return 0;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RegisterProgressBarClass(HINSTANCE instance) {
    WNDCLASSA c = {};
    c.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
    c.lpfnWndProc = ProgressBarWndProc;
    c.cbWndExtra = 8;
    c.hInstance = instance;
    c.hCursor = LoadCursorA(NULL, IDC_ARROW);
    c.lpszClassName = "pro";
    return RegisterClassA(&c) != 0;
}

int RegisterStaticTextClass(HINSTANCE previousInstance, HINSTANCE instance) {
    if (previousInstance) return 1;
    WNDCLASSA c = {};
    c.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
    c.lpfnWndProc = StaticTextWndProc;
    c.hInstance = instance;
    c.hCursor = LoadCursorA(NULL, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = "stext";
    return RegisterClassA(&c) != 0;
}
