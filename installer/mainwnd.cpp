// setup's full-screen main window: the blue gradient with its titles, the
// slideshow screens, palette mode, and the command that cancels setup.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "file_replace.h"
#include "inf_script.h"
#include "line_field.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "sequence.h"
#include "stages.h"
#include "text.h"
#include "ui.h"

namespace {

// Id of the timer that advances the slideshow; KillTimer on destroy uses the same id.
const UINT_PTR kScreenTimer = 1719;
// Number of L-shaped colour bands painted out from the top-left corner; band n uses palette index
// n, so indices 1 to 127 of the 129-entry palette are drawn.
const int kBands = 127;

// NULL unless the display is palette-based and palette mode was not turned off; PaletteMode tests
// exactly this.
HPALETTE bluePalette;

// The screen shown last: its line, rectangle, link and picture slots.  No
// picture is loaded for a screen line, so the slots stay empty and only the
// rectangle is repainted.
char screenLine[TEXT_BUFFER_SIZE];
RECT screenRect;
char screenLink[TEXT_BUFFER_SIZE];
HBITMAP screenBitmap;
HMETAFILE screenMetafile;
// Next slideshow line to show; NULL makes NextScreen look the section up again.
InfLine slideshowLine;

bool PaletteMode() { return bluePalette != NULL; }

HFONT CreateTitleFont(int height, int weight, BOOL italic) {
    return CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

// A title: its black shadow at `shadow`, then the white text at `at`.
void DrawTitle(HDC dc, const char *text, HFONT font, POINT shadow, POINT at) {
    HGDIOBJ old = SelectObject(dc, font);
    int n = static_cast<int>(strlen(text));
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, shadow.x, shadow.y, text, n);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, at.x, at.y, text, n);
    SelectObject(dc, old);
}

void OnMainCommand(HWND window, WPARAM wParam) {
    // Only the cancel command is handled; the progress dialog is closed before the main window is
    // destroyed.
    if (LOWORD(wParam) != CmdCancelSetup) return;
    if (AskYesNo(MainWindow, IDS_QUIT_QUESTION)) {
        CloseProgressDialog();
        DestroyWindow(window);
    }
}

// The old palette is restored afterwards; repaintWhenChanged chooses a full repaint, otherwise
// UpdateColors remaps the pixels already drawn. Returns whether any colours changed.
bool RealisePalette(HWND window, bool repaintWhenChanged) {
    if (!bluePalette) return false;
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, bluePalette, FALSE);
    UINT changed = RealizePalette(dc);
    if (changed) {
        if (repaintWhenChanged) InvalidateRect(window, NULL, TRUE);
        else UpdateColors(dc);
    }
    SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    return changed != 0;
}

}  // namespace

int GetScreenCaps(int index) {
    HDC dc = GetDC(NULL);
    int value = GetDeviceCaps(dc, index);
    ReleaseDC(NULL, dc);
    return value;
}

HPALETTE CreateBluePalette(void) {
    // LOGPALETTE declares one entry; the block holds all 129 after its header.
    union {
        LOGPALETTE head;
        BYTE bytes[offsetof(LOGPALETTE, palPalEntry) + 129 * sizeof(PALETTEENTRY)];
    } p = {};
    p.head.palVersion = 0x300;
    p.head.palNumEntries = 129;
    PALETTEENTRY *entries = reinterpret_cast<PALETTEENTRY *>(p.bytes + offsetof(LOGPALETTE, palPalEntry));
    for (int k = 0; k <= 128; ++k) {
        PALETTEENTRY &e = entries[k];
        e.peRed = 0;
        e.peGreen = 0;
        // Blue falls from 168 at k = 0 (19050 / 128 = 148, plus 20) to 19 at k = 128 ((19050 -
        // 19200) / 128 truncates to -1, plus 20).
        e.peBlue = static_cast<BYTE>((19050 - 150 * k) / 128 + 20);
        // PC_NOCOLLAPSE keeps each entry from being matched to an existing system colour, so the
        // bands stay distinct.
        e.peFlags = PC_NOCOLLAPSE;
    }
    return CreatePalette(&p.head);
}

void PaintBackground(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // A missing key gives 1, so the gradient is drawn unless the key is set to 0.
    if (InfGetDottedInt("Morlin.Background", 1)) {
        HPALETTE oldPalette = NULL;
        if (PaletteMode()) {
            oldPalette = SelectPalette(dc, bluePalette, FALSE);
            RealizePalette(dc);
        }
        int prevB = 0, prevD = 0;
        for (int n = 1; n <= kBands; ++n) {
            // Band n covers the strip under the previous band's bottom edge and the strip right of
            // its right edge, each grown by one pixel so rounding leaves no gaps; with a 1270x635
            // client, band 2 fills {0,5,21,11} and {10,0,21,11}.
            int b = MulDiv(n, client.right, kBands), d = MulDiv(n, client.bottom, kBands);
            // Without a palette the same blue is computed directly: 168 for n = 1 down to 21 for n
            // = 127.
            COLORREF colour = PaletteMode() ? PALETTEINDEX(n) : RGB(0, 0, ((19050 - 150 * (n - 1)) >> 7) + 20);
            HBRUSH brush = CreateSolidBrush(colour);
            RECT below = {0, prevD, b + 1, d + 1};
            RECT right = {prevB, 0, b + 1, d + 1};
            FillRect(dc, &below, brush);
            FillRect(dc, &right, brush);
            DeleteObject(brush);
            prevB = b;
            prevD = d;
        }
        if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    }
    if (screenBitmap) {
        // In palette mode the picture is drawn at its own size with black as transparent;
        // otherwise it is stretched to fill screenRect.
        if (PaletteMode()) {
            DrawMaskedBitmap(dc, screenBitmap, screenRect.left, screenRect.top);
        } else {
            BITMAP bm;
            GetObjectA(screenBitmap, sizeof bm, &bm);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, screenBitmap);
            StretchBlt(dc, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                       screenRect.bottom - screenRect.top, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    if (screenMetafile) {
        // The viewport maps the metafile onto screenRect; the mapping mode and origin are restored
        // so the titles below draw in pixels.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetViewportExtEx(dc, screenRect.right - screenRect.left, screenRect.bottom - screenRect.top, NULL);
        SetViewportOrgEx(dc, screenRect.left, screenRect.top, NULL);
        PlayMetaFile(dc, screenMetafile);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, NULL);
    }
    // Title sizes follow the screen height only, so a window that is not
    // maximised keeps them.
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetBkMode(dc, TRANSPARENT);
    // 80 on a 768-line screen; a 1024-line screen gives MulDiv(80, 1024, 768) = 106.
    HFONT big = CreateTitleFont(MulDiv(80, screenHeight, 768), FW_BOLD, TRUE);
    DrawTitle(dc, BigTitle, big, POINT{40, 35}, POINT{35, 30});
    DeleteObject(big);
    HFONT small = CreateTitleFont(MulDiv(24, screenHeight, 768), FW_BOLD, FALSE);
    // Anchored 50 pixels above the client bottom, with the shadow 2 pixels right and 2 up.
    DrawTitle(dc, SmallTitle, small, POINT{37, client.bottom - 52}, POINT{35, client.bottom - 50});
    DeleteObject(small);
    SetBkMode(dc, OPAQUE);
    EndPaint(window, &ps);
}

void DrawMaskedBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    BITMAP bm;
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return;
    HDC source = CreateCompatibleDC(dc);
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, NULL);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // Black pixels of the picture become 1 in the mask: they are transparent.
    SetBkColor(source, RGB(0, 0, 0));
    BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    // When monochrome is blitted to colour, 1 bits take the background colour and 0 bits the text
    // colour, so SRCAND keeps the screen under transparent pixels and clears it under opaque ones.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, maskDc, 0, 0, SRCAND);
    // ORing the picture fills the cleared pixels, while its black pixels leave the screen
    // unchanged.
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCPAINT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    SelectObject(source, oldSource);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    DeleteDC(source);
}

HMETAFILE LoadPlaceableMetafile(const char *file) {
    const DWORD kPlaceableHeaderSize = 22;
    WIN32_FILE_ATTRIBUTE_DATA info;
    // A file of 4 GB or more, or one no longer than the 22-byte placeable header, is refused.
    if (!GetFileAttributesExA(file, GetFileExInfoStandard, &info) || info.nFileSizeHigh ||
        info.nFileSizeLow <= kPlaceableHeaderSize)
        return NULL;
    // The size check below guards SetMetaFileBitsEx against a block shorter than the file less its
    // header.
    HGLOBAL block = ReadFileToGlobal(file, static_cast<LONG>(kPlaceableHeaderSize));
    if (!block) return NULL;
    HMETAFILE metafile = NULL;
    const BYTE *bits = static_cast<const BYTE *>(GlobalLock(block));
    UINT size = info.nFileSizeLow - kPlaceableHeaderSize;
    if (bits && GlobalSize(block) > size) metafile = SetMetaFileBitsEx(size, bits);
    GlobalUnlock(block);
    GlobalFree(block);
    return metafile;
}

void FreeScreenPictures(void) {
    if (screenBitmap) DeleteObject(screenBitmap);
    if (screenMetafile) DeleteMetaFile(screenMetafile);
    // Cleared so painting and hit testing see no picture.
    screenBitmap = NULL;
    screenMetafile = NULL;
}

void ShowScreen(const char *line) {
    // Repeating the line already shown does nothing; the line is recorded before the window check,
    // so it counts as shown even with no main window.
    if (!line || strcmp(line, screenLine) == 0) return;
    CopyText(screenLine, sizeof screenLine, line);
    char field[TEXT_BUFFER_SIZE];
    int values[4];
    // Fields 2 to 5 are the left and top position and the width and height, all as percentages.
    for (int i = 0; i < 4; ++i) {
        GetLineField(line, i + 2, field, sizeof field);
        values[i] = atoi(field);
    }
    if (!GetLineField(line, 6, screenLink, sizeof screenLink)) screenLink[0] = '\0';
    if (!MainWindow) return;
    // The old rectangle is erased so its pictures disappear; the new one is invalidated without
    // erasing.
    if (screenBitmap || screenMetafile) {
        FreeScreenPictures();
        InvalidateRect(MainWindow, &screenRect, TRUE);
    }
    RECT client;
    GetClientRect(MainWindow, &client);
    int w = MulDiv(client.right, values[2], 100), h = MulDiv(client.bottom, values[3], 100);
    // Position is a percentage of the free space: with an 800x600 client and fields 50, 50, 40, 30
    // the picture is 320x180 at (240, 210), centred.
    int x = MulDiv(client.right - w, values[0], 100), y = MulDiv(client.bottom - h, values[1], 100);
    SetRect(&screenRect, x, y, x + w, y + h);
    InvalidateRect(MainWindow, &screenRect, FALSE);
}

void NextScreen(void) {
    if (!slideshowLine) {
        char section[TEXT_BUFFER_SIZE];
        if (!InfGetDottedValue("Screens.Section", section, sizeof section)) return;
        slideshowLine = InfFindSection(NULL, section);
        if (!slideshowLine) return;
    }
    ShowScreen(slideshowLine);
    slideshowLine = InfNextLine(slideshowLine);  // after the last line: the first again
}

int HitTestScreen(POINT point) {
    return screenBitmap && screenLink[0] && PtInRect(&screenRect, point);
}

void EnableMainForScreen(void) {
    if (screenBitmap && MainWindow) EnableWindow(MainWindow, TRUE);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Checked against 0 first, so that an unregistered id of 0 does not catch WM_NULL.
    if (message == LogActionMessage && LogActionMessage != 0) {
        return HandleLogAction(wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: {
        // Any value of "Morlin.NoPalette", even 0, turns palette mode off.
        char value[TEXT_BUFFER_SIZE];
        // The blue palette is made only on a palette-based display.
        if ((GetScreenCaps(RASTERCAPS) & RC_PALETTE) && !InfGetDottedValue("Morlin.NoPalette", value, sizeof value))
            bluePalette = CreateBluePalette();
        // The interval is the key's value in milliseconds, read with atoi.
        if (InfGetDottedValue("Screens.TimeBetween", value, sizeof value))
            SetTimer(window, kScreenTimer, static_cast<UINT>(atoi(value)), NULL);
        return 0;
    }
    case WM_PAINT:
        PaintBackground(window);
        return 0;
    case WM_TIMER:
        if (wParam == kScreenTimer) NextScreen();
        return 0;
    case WM_MOUSEMOVE: {
        // The short casts keep coordinates left of or above the window negative.
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (HitTestScreen(p)) SetCursor(LoadCursorA(GetModuleHandleA(NULL), "HAND"));
        break;
    }
    case WM_LBUTTONDOWN: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (HitTestScreen(p)) ShellExecuteA(window, "open", screenLink, NULL, NULL, SW_SHOW);
        break;
    }
    case WM_COMMAND:
        OnMainCommand(window, wParam);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        // Besides ending the message loop, the abort flag is set and MainWindow cleared, so
        // ShowScreen and EnableMainForScreen stop using the window.
        AbortFlag = 1;
        if (bluePalette) DeleteObject(bluePalette);
        bluePalette = NULL;
        if (HelpAvailable) WinHelpA(window, HelpFile, HELP_QUIT, 0);
        KillTimer(window, kScreenTimer);
        MainWindow = NULL;
        return 0;
    case WM_QUERYNEWPALETTE:
        // Returns 1 when realising changed colours, after invalidating the whole window.
        return RealisePalette(window, true) ? 1 : 0;
    case WM_PALETTEISCHANGING:
        // Another window is changing the palette, so the client is filled black meanwhile.
        if (reinterpret_cast<HWND>(wParam) != window) {
            HDC dc = GetDC(window);
            RECT r;
            GetClientRect(window, &r);
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(window, dc);
        }
        break;
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) != window && bluePalette) {
            // When background realisation changed nothing, the whole window is repainted instead.
            if (!RealisePalette(window, false)) InvalidateRect(window, NULL, TRUE);
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
