// An unattended driver for setup.exe: starts it beside the test, finds its
// dialogs by the control identifiers of their templates, reads and sets texts,
// ticks boxes, selects list items and presses buttons from outside, as a user
// would.  Buttons are pressed with a posted BM_CLICK (a sent one would block
// while setup runs a modal dialog from the handler).  Nothing here ever
// answers Yes to the restart question.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class SetupRun {
public:
    // Starts `exe` with the command-line tail `tail` (working folder: the
    // program's own folder).
    SetupRun(const std::string& exe, const std::string& tail = "");
    // Ends a setup still running (by its own process handle).
    ~SetupRun();
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    DWORD processId() const { return pi_.dwProcessId; }

    // The first visible dialog of setup that holds control `id` and none of
    // `without`; NULL when none appears within `timeoutMs`.
    HWND waitForDialog(int id, const std::vector<int>& without = {}, DWORD timeoutMs = 20000);
    // A plain message box (no page, no progress dialog) whose text holds
    // `textPart`; NULL when none appears in time.
    HWND waitForMessageBox(const std::string& textPart, DWORD timeoutMs = 20000);
    // The full-screen main window of setup (window class atom 1).
    HWND waitForMainWindow(DWORD timeoutMs = 20000);
    // Waits until `window` is gone.
    bool waitGone(HWND window, DWORD timeoutMs = 20000);

    // Exit code of setup, or -1 when it has not ended within `timeoutMs`.
    int waitExit(DWORD timeoutMs = 30000);

    // Waits `ms` while serving the test thread's own windows.
    static void serveMessages(DWORD ms);

    static std::string text(HWND window);
    static std::string itemText(HWND dialog, int id);
    // The texts of all static children: a message box's message.
    static std::string messageText(HWND box);
    static void setItemText(HWND dialog, int id, const std::string& text);
    static void click(HWND dialog, int id);
    static bool isChecked(HWND dialog, int id);
    static void setChecked(HWND dialog, int id, bool checked);
    static void selectListItem(HWND dialog, int id, int index);
    // The child's rectangle in its dialog's client coordinates.
    static RECT itemRect(HWND dialog, HWND child);
    // The first child whose text is `text`.
    static HWND childByText(HWND dialog, const std::string& text);
    // What a multi-line edit control shows the reader: the number of its
    // first visible line, that line's text (as the box wraps it) and whether
    // any text is selected.
    struct EditView {
        int firstVisibleLine;
        std::string firstVisibleText;
        bool selected;
    };
    static EditView editView(HWND dialog, int id);
    // The texts of every visible top-level window of a process and of all
    // their controls, one a line ("[caption]" for a top-level window).
    static std::string windowTexts(DWORD pid);

private:
    PROCESS_INFORMATION pi_{};
};

// Page signatures: a control that only that page (or box) has.
namespace page {
enum {
    TargetEdit = 200,
    TermsAccept = 1002,
    TypeList = 1004,
    ModuleAnchor = 402,
    ProgressBar = 401,
};
}

// Saves the screen area of `window` (and whatever covers it) as a PNG file,
// named by its Linux path.
bool SaveScreenshot(HWND window, const std::string& pngPathUnix);
