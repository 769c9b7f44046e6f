// Wizard pages, the copy-error and insert-disk dialogs, and the script-driven
// dialog layout.
#include "wizard.h"

#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

#include "conditions.h"
#include "inf_script.h"
#include "line_field.h"
#include "modules.h"
#include "platform.h"
#include "sequence.h"
#include "setup_resources.h"
#include "setup_box.h"
#include "setup_state.h"
#include "target_folder.h"
#include "text.h"
#include "ui.h"

namespace {

// Timer for the one-second delay after which the target page runs the ExecAtStart section and
// shows itself.
const UINT_PTR kExecAtStartTimer = 1001;

HINSTANCE OwnInstance() { return GetModuleHandleA(NULL); }

// The wizard's one handling of Cancel and Back: Cancel asks string 432 and,
// on Yes, ends the page with `cancelResult`; Back ends it with 9.  true when
// the command was one of the two.
bool HandleCancelOrBack(HWND dialog, WORD command, INT_PTR cancelResult) {
    if (command == PageCancel) {
        // No leaves the page open.
        if (AskYesNo(dialog, IDS_QUIT_QUESTION)) EndDialog(dialog, cancelResult);
        return true;
    }
    if (command == PageBack) {
        EndDialog(dialog, PageBack);
        return true;
    }
    return false;
}

void RemoveHelpButton(HWND dialog) {
    HWND help = GetDlgItem(dialog, IDC_HELP_BUTTON);
    // The default handling of WM_CLOSE destroys the button.
    if (help) SendMessageA(help, WM_CLOSE, 0, 0);
}

void SetEditSelected(HWND dialog, int id, const char* text) {
    HWND edit = GetDlgItem(dialog, id);
    SetWindowTextA(edit, text);
    SetFocus(edit);
    // The whole text is selected, so typing replaces it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

// The first child of `dialog` whose text equals `name` without regard to case.
HWND FindChildByText(HWND dialog, const char* name) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[50];
        // Texts are cut at 49 characters, so a longer name never matches.
        GetWindowTextA(child, text, sizeof text);
        if (lstrcmpiA(text, name) == 0) return child;
    }
    return NULL;
}

// Fields 5 to 8 are left, top, width and height in dialog units, with width and height defaulting
// to 30. A line with field 0 set only resizes the dialog, and only when that field is SIZE. Any
// other line places a control named in field 1 after "CONTROL", creating it from the class in
// field 3 when no child has that text. Field 2 chooses the font.
void ApplyLayoutLine(HWND dialog, InfLine line) {
    RECT r = {InfGetIntField(line, 5, 0), InfGetIntField(line, 6, 0), InfGetIntField(line, 7, 30),
              InfGetIntField(line, 8, 30)};
    // All four values are converted, so right and bottom, which SetWindowPos takes as width and
    // height, scale as sizes.
    MapDialogRect(dialog, &r);
    char key[TEXT_BUFFER_SIZE];
    if (GetLineField(line, 0, key, sizeof key)) {
        if (EqualNoCase(key, "SIZE"))
            SetWindowPos(dialog, NULL, 0, 0, r.left, r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    char what[TEXT_BUFFER_SIZE];
    // For example, a field 1 of "CONTROLNext" names the child whose text is "Next".
    if (!GetLineField(line, 1, what, sizeof what) || strncmp(what, "CONTROL", 7) != 0) return;
    const char* name = what + 7;
    HWND control = FindChildByText(dialog, name);
    if (!control) {
        char className[TEXT_BUFFER_SIZE];
        GetLineField(line, 3, className, sizeof className);
        // Created with id -1 and no size; the SetWindowPos below gives it its place.
        control = CreateWindowExA(0, className, name, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                                  dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), OwnInstance(),
                                  NULL);
        if (!control) return;  // a class that cannot be created places nothing
    }
    SetWindowPos(control, NULL, r.left, r.top, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    // -3 gives the stock variable-pitch font; -2 gives the dialog's own font and redraws.
    switch (InfGetIntField(line, 2, 0)) {
    case -3:
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), FALSE);
        break;
    case -2:
        SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dialog, WM_GETFONT, 0, 0)), TRUE);
        break;
    }
}

// Places the dialog by the percentages in fields 1 and 2 of the script value under
// IDS_WINDOWPOS_KEY, which default to 50 and 50, a centred dialog.
void PlaceDialog(HWND dialog) {
    char key[256], value[TEXT_BUFFER_SIZE], field[TEXT_BUFFER_SIZE];
    int xPercent = 50, yPercent = 50;
    if (InfGetDottedValue(LoadText(IDS_WINDOWPOS_KEY, key), value, sizeof value)) {
        GetLineField(value, 1, field, sizeof field);
        xPercent = atoi(field);
        GetLineField(value, 2, field, sizeof field);
        yPercent = atoi(field);
    }
    RECT r;
    GetWindowRect(dialog, &r);
    // Percent of the free space: on a 1024-pixel screen, a 424-pixel dialog at 50 gets x = 600 *
    // 50 / 100 = 300.
    int x = MulDiv(GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left), xPercent, 100);
    int y = MulDiv(GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top), yPercent, 100);
    SetWindowPos(dialog, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Target folder page ---------------------------------------------------------

void InitTargetPage(HWND dialog) {
    LayoutDialog(dialog);
    if (!HelpAvailable) RemoveHelpButton(dialog);
    char key[256], folderName[TEXT_BUFFER_SIZE];
    // The 32-bit default folder key is tried first, then the plain one.
    if (!InfGetDottedValue(LoadText(IDS_DEFDIR32_KEY, key), folderName, sizeof folderName))
        InfGetDottedValue(LoadText(IDS_DEFDIR_KEY, key), folderName, sizeof folderName);
    char base[TEXT_BUFFER_SIZE];
    // Base: the registered Program Files folder, or the literal when it cannot be read; when that
    // is not writable, the user's AppData folder.
    ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                       base, sizeof base, "C:\\Program Files");
    if (!IsDirectoryWritable(base))
        ReadRegistryString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           "AppData", base, sizeof base, "C:\\Program Files");
    char path[TEXT_BUFFER_SIZE];
    JoinPath(path, sizeof path, base, folderName);
    SetEditSelected(dialog, IDC_TARGET_EDIT, path);
    // The handler of this timer runs ExecAtStart and then shows the page.
    SetTimer(dialog, kExecAtStartTimer, 1000, NULL);
}

// The typed target as the folder that Windows makes of it: each name
// without trailing blanks and dots, then one trailing backslash removed.  0
// (after the message, with TargetFolder empty) when the paths that the script
// forms under it would pass the path limit: refused here, before any folder
// of it is made.
int TakeTypedTarget(HWND dialog) {
    // A larger buffer than TargetFolder, so that CopyText can report a path too long for it
    // instead of the path being cut here.
    char typed[4 * TEXT_BUFFER_SIZE];
    GetDlgItemTextA(dialog, IDC_TARGET_EDIT, typed, sizeof typed);
    TrimNameEnds(typed);
    size_t n = strlen(typed);
    // Only one trailing backslash goes: "C:\Apps\\" becomes "C:\Apps\".
    if (n > 0 && typed[n - 1] == '\\') typed[--n] = '\0';
    int whole = CopyText(TargetFolder, sizeof TargetFolder, typed);
    // strlen(TargetFolder) + room is the longest target the script leaves room for; with a
    // 200-character target and room -20, the message gets 200 and 180.
    int room = TargetFolderRoom();
    if (whole && room >= 0) return 1;
    char text[1024];
    FormatTargetTooLong(text, sizeof text, static_cast<int>(n), static_cast<int>(strlen(TargetFolder)) + room);
    // Cleared so that no later step uses the refused folder.
    TargetFolder[0] = '\0';
    SetupBox(dialog, text, "Setup...", MB_ICONWARNING);
    return 0;
}

// Next on the target page: 1 when the page may end.
int AcceptTarget(HWND dialog) {
    if (!TakeTypedTarget(dialog)) return 0;
    char text[256];
    // When data.dirwarnexist is nonzero and the folder exists, only Yes lets the page go on.
    if (InfGetDottedInt("data.dirwarnexist", 0) && IsDirectory(TargetFolder) &&
        MessageBoxA(dialog, LoadText(IDS_FOLDER_EXISTS_QUESTION, text), "Setup...", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // Asked after the existing-folder question.
    if (IsUpdateForbidden(TargetFolder)) {
        MessageBoxA(dialog, LoadText(IDS_CANNOT_UPDATE, text), "Setup...", MB_ICONWARNING);
        return 0;
    }
    return 1;
}

}  // namespace

// data.noupdate names a file under the target; when that file exists there, 1 refuses the update,
// and an absent or empty value allows it.
int IsUpdateForbidden(const char* targetFolder) {
    char guard[TEXT_BUFFER_SIZE], path[2 * TEXT_BUFFER_SIZE + 2];
    if (!InfGetDottedValue("data.noupdate", guard, sizeof guard) || !guard[0]) return 0;
    // GetFileAttributesA, not OpenFile: OpenFile misses paths of 128
    // characters or more, and the forbidden update would install.
    return JoinPath(path, sizeof path, targetFolder, guard) &&
           GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// ---- Terms of use page ------------------------------------------------------------

struct TermsPage {
    // Read for the text and printed through ShellExecute.
    const char* file;
    const char* title;
    // Made at the first WM_CTLCOLORSTATIC for the text and deleted by ShowTermsOfUse after the
    // dialog ends.
    HBRUSH windowBrush;
};

// The whole file goes into one block with a NUL appended; a failed or short read leaves the text
// unset.
void LoadTermsText(HWND dialog, const char* file) {
    HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return;  // a missing file leaves the text empty
    DWORD size = GetFileSize(h, NULL);
    // No block is allocated when the size cannot be read.
    char* text = size != INVALID_FILE_SIZE ? static_cast<char*>(LocalAlloc(LMEM_FIXED, size + 1)) : NULL;
    DWORD read = 0;
    if (text && ReadFile(h, text, size, &read, NULL) && read == size) {
        text[size] = '\0';
        SetDlgItemTextA(dialog, IDC_TERMS_TEXT, text);
    }
    if (text) LocalFree(text);
    CloseHandle(h);
}

// ---- Module page ------------------------------------------------------------------

InfLine FirstModuleLine() {
    char section[256];
    // The first line of the section named by IDS_MODULES_SECTION, or none.
    return InfFindSection(NULL, LoadText(IDS_MODULES_SECTION, section));
}

// Rebuilds SelectedModuleList from the module lines; with `onlyChecked` only
// the ids whose check box is ticked.
void StoreModuleIds(HWND dialog, bool onlyChecked) {
    // Nothing is stored when the list cannot be cleared.
    if (!ClearModuleList()) return;
    size_t used = 0;
    int i = 0;
    // i counts every line, the skipped ones included, so IDC_FIRST_MODULE + i stays the box that
    // InitModulePage made for that line.
    for (InfLine line = FirstModuleLine(); line; line = InfNextLine(line), ++i) {
        char id[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, id, sizeof id);
        // A line without an id still has a box but adds nothing.
        if (!id[0]) continue;
        if (onlyChecked && IsDlgButtonChecked(dialog, IDC_FIRST_MODULE + i) != BST_CHECKED) continue;
        // The list grows with the module lines; without memory the user is told.
        if (!AddModuleId(&used, id, strlen(id))) break;
    }
}

// Adds one auto check box per module line below the anchor control, ticked when its id is already
// selected, then moves the separator and buttons below the rows and grows the page to fit.
void InitModulePage(HWND dialog) {
    RECT page, anchor;
    GetWindowRect(dialog, &page);
    GetWindowRect(GetDlgItem(dialog, IDC_MODULE_ANCHOR), &anchor);
    // Offsets are measured from the page's outer top-left corner, both rectangles being in screen
    // coordinates.
    int x0 = anchor.left - page.left, y0 = anchor.top - page.top, rowWidth = anchor.right - anchor.left;
    // Rows are 1.5 dialog base heights tall; a base height of 16 gives 24 pixels.
    int h = (HIWORD(GetDialogBaseUnits()) * 3) >> 1;
    if (!HelpAvailable) RemoveHelpButton(dialog);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    int n = 0;
    for (InfLine line = FirstModuleLine(); line; line = InfNextLine(line), ++n) {
        char id[TEXT_BUFFER_SIZE], text[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, id, sizeof id);
        GetLineField(line, 2, text, sizeof text);
        // Read before StoreModuleIds below rewrites the list.
        bool checked = IsModuleSelected(id);
        HWND box = CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x0,
                                   y0 + n * h, rowWidth, h, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FIRST_MODULE + n)),
                                   OwnInstance(), NULL);
        SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (checked) CheckDlgButton(dialog, IDC_FIRST_MODULE + n, BST_CHECKED);
    }
    StoreModuleIds(dialog, false);  // all module ids while the page is open

    // With y0 = 50 and four modules, Y = (28 + 56) * 50 / 10 = 420.
    int Y = (28 + 14 * n) * y0 / 10;
    HWND separator = GetDlgItem(dialog, IDC_SEPARATOR);
    if (separator)
        SetWindowPos(separator, NULL, 0, Y - y0, GetScreenCaps(HORZRES), 2, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(dialog, &client);
    int W = client.right;
    struct { int id; int x; } buttons[] = {
        {PageNext, 5 * x0 / 2}, {PageBack, W / 3 - 4 * x0}, {PageCancel, W - 10 * x0}, {IDC_HELP_BUTTON, 2 * W / 3 - 4 * x0}};
    // The row's places assume a page whose module rows start near its left
    // edge; beside the wizard picture some of them would lie outside the page,
    // out of the user's reach.  Then the buttons keep their own places and
    // only move down to the row.
    bool rowFits = true;
    for (const auto& b : buttons) {
        HWND button = GetDlgItem(dialog, b.id);
        RECT r;
        // A single button that would start left of 0 or end past W keeps every button at its own
        // x.
        if (button && GetWindowRect(button, &r) && (b.x < 0 || b.x + (r.right - r.left) > W)) rowFits = false;
    }
    for (const auto& b : buttons) {
        HWND button = GetDlgItem(dialog, b.id);
        if (!button) continue;
        RECT r;
        GetWindowRect(button, &r);
        // Screen to client coordinates, so that r.left can stand as the button's own x.
        MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
        // HWND_BOTTOM puts the buttons after the module boxes in the z-order and so in the tab
        // order.
        SetWindowPos(button, HWND_BOTTOM, rowFits ? b.x : r.left, Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The page ends 4 * y0 below the button row.
    SetWindowPos(dialog, NULL, 0, 0, page.right - page.left, Y + 4 * y0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Runs last, so that the script's layout lines and the placement apply to the grown page.
    LayoutDialog(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
}

}  // namespace

// ---- Layout -------------------------------------------------------------------------

void TranslateWindowTexts(HWND window) {
    // Any window text that is a script key with a value is replaced by that value, children
    // included; texts are cut at 255 characters before the lookup.
    char text[256], value[256];
    GetWindowTextA(window, text, sizeof text);
    if (text[0] && InfGetDottedValue(text, value, sizeof value)) SetWindowTextA(window, value);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        TranslateWindowTexts(child);
}

void LayoutDialog(HWND dialog) {
    TranslateWindowTexts(dialog);
    // The first child's text, already translated, names the layout section whose lines are applied
    // in order.
    HWND first = GetWindow(dialog, GW_CHILD);
    char name[256] = "";
    if (first) GetWindowTextA(first, name, sizeof name);
    if (name[0]) {
        for (InfLine line = InfFindSection(NULL, name); line; line = InfNextLine(line))
            ApplyLayoutLine(dialog, line);
    }
    PlaceDialog(dialog);
    if (WizardBitmap && GetDlgItem(dialog, IDC_PICTURE))
        SendDlgItemMessageA(dialog, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(WizardBitmap));
    EnableMainForScreen();
}

// `path` has to hold MAX_PATH characters; returns 1 only for a chosen folder with a file-system
// path, and a nonzero `network` roots the tree at the network folder.
int BrowseForFolder(HWND owner, int network, char* path) {
    CoInitialize(NULL);  // the new dialog style needs COM on this thread
    LPITEMIDLIST root = NULL;
    if (network) SHGetSpecialFolderLocation(owner, CSIDL_NETWORK, &root);
    BROWSEINFOA bi = {};
    bi.hwndOwner = owner;
    bi.pidlRoot = root;
    bi.lpszTitle = "Verzeichnis wählen";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    int result = 0;
    if (chosen) result = SHGetPathFromIDListA(chosen, path) ? 1 : 0;
    IMalloc* malloc = NULL;
    // Both item lists are freed with the shell's allocator.
    if (SUCCEEDED(SHGetMalloc(&malloc))) {
        if (chosen) malloc->Free(chosen);
        if (root) malloc->Free(root);
        malloc->Release();
    }
    CoUninitialize();
    return result;
}

// ---- Pages --------------------------------------------------------------------------

INT_PTR CALLBACK TargetDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitTargetPage(dialog);
        return FALSE;  // the focus is on the edit already
    case WM_TIMER:
        // Runs once: the page stays hidden until ExecAtStart has run, and then the timer stops.
        if (wParam == kExecAtStartTimer) {
            RunProgramSection(MainWindow, "ExecAtStart", 0);
            ShowWindow(dialog, SW_SHOW);
            KillTimer(dialog, kExecAtStartTimer);
        }
        return TRUE;
    case WM_COMMAND:
        if (HandleCancelOrBack(dialog, LOWORD(wParam), 0)) return TRUE;  // Cancel ends this page with 0
        switch (LOWORD(wParam)) {
        case PageNext:
            if (AcceptTarget(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case IDC_BROWSE:
            // The chosen folder goes straight into TargetFolder; the edit then shows it joined
            // with the default folder name, and Next reads the edit again.
            if (BrowseForFolder(dialog, 0, TargetFolder)) {
                char key[256], folderName[TEXT_BUFFER_SIZE], path[TEXT_BUFFER_SIZE];
                if (!InfGetDottedValue(LoadText(IDS_DEFDIR32_KEY, key), folderName, sizeof folderName))
                    InfGetDottedValue(LoadText(IDS_DEFDIR_KEY, key), folderName, sizeof folderName);
                JoinPath(path, sizeof path, TargetFolder, folderName);
                SetEditSelected(dialog, IDC_TARGET_EDIT, path);
            }
            return TRUE;
        case IDC_HELP_BUTTON:
            WinHelpA(MainWindow, HelpFile, HELP_CONTEXT, 8000);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Stops the timer when the page closes before it fires.
        KillTimer(dialog, kExecAtStartTimer);
        break;
    }
    return FALSE;
}

// Returns PageNext, PageCancel or PageBack; `file` and `title` must live until it returns.
int ShowTermsOfUse(HWND owner, const char* file, const char* title) {
    TermsPage page = {file, title, NULL};
    INT_PTR r = DialogBoxParamA(OwnInstance(), MAKEINTRESOURCEA(IDD_TERMS_OF_USE), owner, TermsOfUseDlgProc,
                                reinterpret_cast<LPARAM>(&page));
    if (page.windowBrush) DeleteObject(page.windowBrush);
    return static_cast<int>(r);
}

INT_PTR CALLBACK TermsOfUseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // NULL for messages before WM_INITDIALOG stores the page.
    TermsPage* page = reinterpret_cast<TermsPage*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        page = reinterpret_cast<TermsPage*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        LoadTermsText(dialog, page->file);
        SetDlgItemTextA(dialog, IDC_TERMS_TITLE, page->title);
        ShowWindow(GetDlgItem(dialog, IDC_HELP_BUTTON), SW_HIDE);
        LayoutDialog(dialog);
        // The text opens at its top with nothing selected.  Left to the
        // dialog manager, the text box would get the focus with all of its
        // text selected, which scrolls it to the end.
        SetFocus(GetDlgItem(dialog, IDC_TERMS_TEXT));
        SendDlgItemMessageA(dialog, IDC_TERMS_TEXT, EM_SETSEL, 0, 0);
        return FALSE;
    case WM_CTLCOLORSTATIC:
        // The read-only text keeps the window colour rather than the grey of
        // read-only controls.
        if (page && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_TERMS_TEXT)) {
            if (!page->windowBrush) page->windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<INT_PTR>(page->windowBrush);
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_TERMS_ACCEPT:
            // Next is enabled only while the accept box is ticked.
            EnableWindow(GetDlgItem(dialog, PageNext), IsDlgButtonChecked(dialog, IDC_TERMS_ACCEPT) == BST_CHECKED);
            return TRUE;
        case IDC_PRINT:
            ShellExecuteA(dialog, "print", page->file, NULL, NULL, SW_SHOW);
            return TRUE;
        case PageNext:
        case PageCancel:
        case PageBack:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Without a Types section it returns PageNext at once; otherwise `section` gets the chosen type's
// section name and must hold TEXT_BUFFER_SIZE.
int ChooseSetupType(HWND owner, char* section) {
    if (!InfFindSection(NULL, "Types")) return PageNext;
    return static_cast<int>(DialogBoxParamA(OwnInstance(), MAKEINTRESOURCEA(IDD_SETUP_TYPE), owner, SetupTypeDlgProc,
                                            reinterpret_cast<LPARAM>(section)));
}

void InitTypeList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_TYPE_LIST);
    // Field 0 of each Types line is added in order, and the first entry is selected.
    for (InfLine line = InfFindSection(NULL, "Types"); line; line = InfNextLine(line)) {
        char name[TEXT_BUFFER_SIZE];
        if (!GetLineField(line, 0, name, sizeof name)) name[0] = '\0';
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    ShowTypeDescription(dialog, list);
    ShowWindow(GetDlgItem(dialog, IDC_HELP_BUTTON), SW_HIDE);
    LayoutDialog(dialog);
}

int GetSelectedType(HWND list, char* section) {
    LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return 0;
    InfLine line = InfFindSection(NULL, "Types");
    // The list index is taken as the line's position in Types, which holds while the list keeps
    // the order of insertion.
    for (LRESULT i = 0; line && i < index; ++i) line = InfNextLine(line);
    if (!line) return 0;
    // Field 1 names the section that holds the type's description.
    GetLineField(line, 1, section, TEXT_BUFFER_SIZE);
    return 1;
}

void ShowTypeDescription(HWND dialog, HWND list) {
    char section[TEXT_BUFFER_SIZE];
    static char description[4096], text[8192];
    if (!GetSelectedType(list, section)) return;
    if (!InfGetValue(NULL, section, "description", description, sizeof description)) return;
    // The two characters backslash and n stand for a line break.
    text[0] = '\0';
    for (const char* p = description; *p; ++p) {
        // For example, "a\nb" becomes "a", CR LF, "b".
        if (p[0] == '\\' && p[1] == 'n') {
            AppendText(text, sizeof text, "\r\n");
            ++p;
        } else {
            AppendChar(text, sizeof text, *p);
        }
    }
    SetDlgItemTextA(dialog, IDC_TYPE_DESCRIPTION, text);
}

INT_PTR CALLBACK SetupTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The caller's buffer, filled when Next is pressed.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        InitTypeList(dialog);
        return TRUE;
    case WM_COMMAND:
        // Cancel ends this dialog with PageCancel after Yes.
        if (HandleCancelOrBack(dialog, LOWORD(wParam), PageCancel)) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_TYPE_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) ShowTypeDescription(dialog, GetDlgItem(dialog, IDC_TYPE_LIST));
            return TRUE;
        case PageNext: {
            char section[TEXT_BUFFER_SIZE];
            if (GetSelectedType(GetDlgItem(dialog, IDC_TYPE_LIST), section)) {
                CopyText(reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER)), TEXT_BUFFER_SIZE, section);
                EndDialog(dialog, PageNext);
            }
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ModulesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitModulePage(dialog);
        return TRUE;
    case WM_COMMAND:
        if (HandleCancelOrBack(dialog, LOWORD(wParam), PageCancel)) return TRUE;
        switch (LOWORD(wParam)) {
        case PageNext:
            // After Next, only the ticked ids stay in the list.
            StoreModuleIds(dialog, true);
            EndDialog(dialog, PageNext);
            return TRUE;
        case IDC_HELP_BUTTON:
            WinHelpA(MainWindow, HelpFile, HELP_CONTEXT, 8001);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- Dialogs of the copy engine -----------------------------------------------------

INT_PTR CALLBACK CopyErrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_STATUS_1, reinterpret_cast<const char*>(lParam));
        LayoutDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_COPY_END:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_COPY_IGNORE:
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_COPY_RETRY:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// OK reads the edited path back into the request's 261 bytes and returns 2; Cancel returns 1.
INT_PTR CALLBACK InsertDiskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const InsertDiskRequest* request = reinterpret_cast<const InsertDiskRequest*>(lParam);
        char section[256], key[TEXT_BUFFER_SIZE], label[TEXT_BUFFER_SIZE] = "";
        // The disk's key is matched as the copy engine's disk switch matches
        // it, without regard to case ("b=" names disk B).
        const char wanted[2] = {request->diskId, '\0'};
        LoadText(IDS_DISKS_SECTION, section);
        for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
            // The first matching line wins, and its field 2 is the label; when no line matches,
            // the label stays empty.
            if (GetLineField(line, 0, key, sizeof key) && EqualNoCase(key, wanted)) {
                GetLineField(line, 2, label, sizeof label);
                break;
            }
        }
        SetDlgItemTextA(dialog, IDC_DISK_LABEL, label);
        SetDlgItemTextA(dialog, IDC_DISK_PATH, request->path);
        LayoutDialog(dialog);
        // The default beep draws attention to the request.
        MessageBeep(0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            const InsertDiskRequest* request =
                reinterpret_cast<const InsertDiskRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            GetDlgItemTextA(dialog, IDC_DISK_PATH, request->path, 261);
            EndDialog(dialog, 2);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
