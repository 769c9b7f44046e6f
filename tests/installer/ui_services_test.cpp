// setup's user-interface services in the test's own process: the progress
// dialog (from the English driver's template), its status lines and bar, the
// message pump with the quit message and F3, and the in-memory message box.
#include "language_fixture.h"
#include "modules.h"
#include "script_fixture.h"
#include "sequence.h"
#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "ui.h"
#include "wizard.h"
#include "win_temp_dir.h"

#include <stdio.h>
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <string>

namespace {

// Scripts are read as in ScriptTest and freed with it.
class UiServices : public ScriptTest {
protected:
    void SetUp() override {
        LanguageDriver = LoadEnglishDriver();
        ASSERT_TRUE(LanguageDriver);
        RegisterProgressBarClass(GetModuleHandleA(NULL));
    }
    void TearDown() override {
        // Release every reference this test took.
        for (int i = 0; i < 4; ++i) CloseProgressDialog();
        FreeLibrary(LanguageDriver);
        LanguageDriver = NULL;
        AbortFlag = 0;
        ScriptTest::TearDown();
    }
    static std::string Text(HWND dialog, int id) {
        char buffer[512];
        GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    static int Width(HWND control, const std::string& text) {
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
        SIZE s;
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        return s.cx;
    }
};

TEST_F(UiServices, StatusLineKeepsAShortTextAndCutsALongOneInItsMiddle) {
    HWND dialog = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(dialog);
    SetProgressStatus(IDC_STATUS_2, "Kopiere %s", "liesmich.txt");
    EXPECT_EQ(Text(dialog, IDC_STATUS_2), "Kopiere liesmich.txt");

    std::string path = "C:\\Programme\\Testanwendung";
    for (int i = 0; i < 8; ++i) path += "\\Unterordner" + std::to_string(i);  // within the 200 characters
    path += "\\ende.txt";
    SetProgressStatus(IDC_STATUS_3, "von: %s", path.c_str());
    std::string shown = Text(dialog, IDC_STATUS_3);
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 8), "von: C:\\");
    EXPECT_EQ(shown.substr(shown.size() - 4), ".txt");
    RECT client;
    HWND line = GetDlgItem(dialog, IDC_STATUS_3);
    GetClientRect(line, &client);
    EXPECT_LE(Width(line, shown), client.right);
}

// A text exactly as wide as the line stays whole; one pixel less and it is
// cut in its middle.
TEST_F(UiServices, StatusLineCutsOnlyATextWiderThanTheLine) {
    HWND dialog = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(dialog);
    HWND line = GetDlgItem(dialog, IDC_STATUS_4);
    const std::string text = "nach: C:\\Programme\\Testanwendung\\liesmich.txt";
    const int width = Width(line, text);
    const struct {
        int lineWidth;
        bool cut;
    } cases[] = {{width + 1, false}, {width, false}, {width - 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineWidth);
        SetWindowPos(line, NULL, 0, 0, c.lineWidth, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(line, &client);
        ASSERT_EQ(client.right, c.lineWidth);
        SetProgressStatus(IDC_STATUS_4, "%s", text.c_str());
        std::string shown = Text(dialog, IDC_STATUS_4);
        EXPECT_EQ(shown != text, c.cut) << shown;
        EXPECT_LE(Width(line, shown), c.lineWidth);
    }
}

// A path longer than the line's text buffer loses its middle, never the file
// name at its end.
TEST_F(UiServices, StatusLineKeepsTheFileNameOfAPathLongerThanItsBuffer) {
    HWND dialog = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(dialog);
    std::string path = "C:\\Programme\\Testanwendung";
    while (path.size() < 300) path += "\\Unterordner";
    path += "\\handbuch.pdf";
    SetProgressStatus(IDC_STATUS_3, "von: %s", path.c_str());
    std::string shown = Text(dialog, IDC_STATUS_3);
    EXPECT_EQ(shown.substr(0, 8), "von: C:\\") << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    ASSERT_GE(shown.size(), 12u);
    EXPECT_EQ(shown.substr(shown.size() - 12), "handbuch.pdf") << shown;
}

TEST_F(UiServices, StatusLineTakesAPathOfAnyLength) {
    HWND dialog = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(dialog);
    std::string huge(5000, 'x');
    EXPECT_EQ(SetProgressStatus(IDC_STATUS_1, "%s%s", huge.c_str(), huge.c_str()), 0);
    std::string shown = Text(dialog, IDC_STATUS_1);
    EXPECT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 200u);
}

TEST_F(UiServices, BarKeepsRangeAndPosition) {
    EXPECT_EQ(ProgressSetPos(5), 0);  // no dialog yet
    EXPECT_EQ(ProgressGetPos(), 0);
    ASSERT_TRUE(OpenProgressDialog(NULL, 0));
    EXPECT_EQ(ProgressGetPos(), 0);
    EXPECT_EQ(ProgressSetRange(0), 1);
    EXPECT_EQ(ProgressSetPos(40), 1);
    EXPECT_EQ(ProgressStep(2), 1);
    EXPECT_EQ(ProgressGetPos(), 42);
    OpenProgressDialog(NULL, 0);
    EXPECT_EQ(ProgressGetPos(), 0);  // every opening starts the bar anew
}

// The bar as painted: a black frame, blue with white text left of the split,
// white with blue text right of it.  A range of 0 paints as 1, a position
// above the range as 100 %.  The pixels are read well away from the centred
// percentage text.
TEST_F(UiServices, BarPaintsItsShareBlueAndTheRestWhite) {
    HWND bar = GetDlgItem(OpenProgressDialog(NULL, 0), IDC_PROGRESS_BAR);
    ASSERT_TRUE(bar);
    const COLORREF blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    const struct {
        int range, pos;
        COLORREF firstEighth, lastEighth;
    } cases[] = {
        {0, 40, blue, blue},    // range 0 counts as 1; 40 of 1 is full
        {100, 0, white, white},
        {100, 50, blue, white},
        {100, 100, blue, blue},
    };
    RECT client;
    GetClientRect(bar, &client);
    const int y = client.bottom - 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " of " + std::to_string(c.range));
        ProgressSetRange(c.range);
        ProgressSetPos(c.pos);
        ShowWaitingProgressStatus();
        ASSERT_TRUE(RedrawWindow(bar, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW));
        HDC dc = GetDC(bar);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, client.right / 8, y), c.firstEighth);
        EXPECT_EQ(GetPixel(dc, client.right * 7 / 8, y), c.lastEighth);
        ReleaseDC(bar, dc);
    }
}

// The copy engine moves the bar several times for every file, mostly by less
// than a pixel; the bar control is told only when what it draws changes, and
// at most every 50 ms.  Its messages are counted by a window procedure put in
// front of its own.
WNDPROC barProcedure;
int barMessages;

LRESULT CALLBACK CountBarMessages(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER && message <= WM_USER + 20) ++barMessages;
    return CallWindowProcA(barProcedure, bar, message, wParam, lParam);
}

class BarMessages : public UiServices {
protected:
    void SetUp() override {
        UiServices::SetUp();
        bar = GetDlgItem(OpenProgressDialog(NULL, 0), IDC_PROGRESS_BAR);
        ASSERT_TRUE(bar);
        GetClientRect(bar, &client);
        // A bar narrower than this would hide the difference between a step
        // and a pixel.
        ASSERT_GT(client.right, 100);
        barProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountBarMessages)));
        barMessages = 0;
    }
    COLORREF pixel(int x) {
        HDC dc = GetDC(bar);
        COLORREF c = GetPixel(dc, x, client.bottom - 3);
        ReleaseDC(bar, dc);
        return c;
    }
    // The position the bar control holds (its window bytes at 4).
    LONG shownPos() const { return GetWindowLongA(bar, 4); }
    HWND bar = NULL;
    RECT client = {};
};

TEST_F(BarMessages, OnlyAChangeOfWhatTheBarDrawsIsSent) {
    const struct {
        const char* what;
        int range, pos;        // where the bar stands
        int newRange, newPos;  // what it is set to
        bool sent;
    } cases[] = {
        {"one file of 20,000 more", 20000, 4000, 20000, 4001, false},
        {"back to the file's start", 20000, 4001, 20000, 4000, false},
        {"the same position again", 100, 5, 100, 5, false},
        {"one percent more", 100, 4, 100, 5, true},
        {"a new range at 0", 100, 0, 2000, 0, false},
        {"a new range halving the share", 100, 50, 200, 50, true},
        {"from empty to full", 20000, 0, 20000, 20000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressSetRange(c.range);
        ProgressSetPos(c.pos);
        ShowWaitingProgressStatus();
        barMessages = 0;
        ProgressSetRange(c.newRange);
        ProgressSetPos(c.newPos);
        ShowWaitingProgressStatus();  // as the next message pump
        EXPECT_EQ(ProgressGetPos(), c.newPos);  // the copy engine takes each file's start from it
        EXPECT_EQ(barMessages > 0, c.sent) << barMessages << " messages";
    }
}

// A change told less than 50 ms after the last one waits for the next
// message pump, which tells the latest value; a change after a pause is told
// at once.  A message box of setup shows a waiting value before it opens.
TEST_F(BarMessages, ChangesWithin50MsWaitForTheNextPump) {
    ProgressSetRange(100);
    // The changes below must come within 50 ms of the first: on a machine
    // too busy for that in one attempt, the next attempt counts.
    bool quick = false;
    for (int attempt = 0; attempt < 5 && !quick; ++attempt) {
        ProgressSetPos(0);
        ShowWaitingProgressStatus();
        Sleep(60);
        DWORD start = GetTickCount();
        ProgressSetPos(10);
        LONG first = shownPos();
        ProgressSetPos(20);
        ProgressSetPos(30);
        LONG waiting = shownPos();
        quick = GetTickCount() - start < 40;
        if (!quick) continue;
        EXPECT_EQ(first, 10) << "a change after a pause is told at once";
        EXPECT_EQ(ProgressGetPos(), 30);
        EXPECT_EQ(waiting, 10) << "changes within 50 ms wait";
        EXPECT_EQ(PumpMessages(), 1);
        EXPECT_EQ(shownPos(), 30) << "the pump tells the latest value";
    }
    ASSERT_TRUE(quick) << "no attempt came within 40 ms";
    ProgressSetPos(40);
    ProgressSetPos(90);
    ProgressSetPos(95);
    SetupBoxHook previous = SetSetupBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
    SetupBox(NULL, "Installation der Anwendung beendet.", "Setup", MB_OK);
    SetSetupBoxHook(previous);
    EXPECT_EQ(shownPos(), 95) << "a message box shows where the work stands";
}

// 500 of 2,000 files as the copy engine reports them (the file's start read
// back, the bar put there, then moved past the file): few messages, and the
// bar drawn at a quarter after the next pump.
TEST_F(BarMessages, FilesByTheThousandDrawTheBarWithFewMessages) {
    ProgressSetRange(2000);
    for (int file = 0; file < 500; ++file) {
        int base = ProgressGetPos();
        ProgressSetPos(base);
        ProgressSetPos(base + 1);
    }
    EXPECT_EQ(ProgressGetPos(), 500);
    ShowWaitingProgressStatus();
    // At most one message per percent and per pixel column the share passes.
    EXPECT_LE(barMessages, 1 + 25 + client.right / 4 + 1);
    ASSERT_TRUE(RedrawWindow(bar, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(pixel(client.right / 4 - 3), RGB(0, 0, 255));
    EXPECT_EQ(pixel(client.right / 4 + 3), RGB(255, 255, 255));
}

TEST_F(UiServices, ProgressReferencesNeverDropBelowZero) {
    HWND first = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(first);
    CloseProgressDialog();
    EXPECT_FALSE(IsWindow(first));
    CloseProgressDialog();  // one close too many
    HWND second = OpenProgressDialog(NULL, 0);
    ASSERT_TRUE(second);
    OpenProgressDialog(NULL, 0);
    CloseProgressDialog();
    EXPECT_TRUE(IsWindow(second));
    CloseProgressDialog();
    EXPECT_FALSE(IsWindow(second));
}

LRESULT CALLBACK RecordCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UiServices, PumpTurnsF3IntoTheCancelCommandAndQuitIntoAbort) {
    WNDCLASSA c = {};
    c.lpfnWndProc = RecordCommand;
    c.hInstance = GetModuleHandleA(NULL);
    c.lpszClassName = "qvMainStandIn";
    RegisterClassA(&c);
    MainWindow = CreateWindowA("qvMainStandIn", "", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, c.hInstance, NULL);
    ASSERT_TRUE(MainWindow);

    PostMessageA(MainWindow, WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ(PumpMessages(), 1);
    EXPECT_EQ(PumpMessages(), 1);  // the posted command is dispatched
    EXPECT_EQ(GetWindowLongPtrA(MainWindow, GWLP_USERDATA), CmdCancelSetup);
    EXPECT_EQ(AbortFlag, 0);

    PostQuitMessage(0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(AbortFlag, 1);
    DestroyWindow(MainWindow);
    MainWindow = NULL;
}

// setup's message box shown by the given thread.  Only that thread's windows
// are looked at: setup.exe, run by the end-to-end tests on the same desktop,
// shows boxes with the same caption, one of them the restart question, whose
// Yes would end the whole Wine session.
HWND SetupBoxOf(DWORD thread) {
    HWND found = NULL;
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM lp) -> BOOL {
            char caption[16];
            if (!GetWindowTextA(w, caption, sizeof caption) || strcmp(caption, "Setup...") != 0) return TRUE;
            *reinterpret_cast<HWND*>(lp) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Another program's question with setup's caption: setup.exe's restart
// question as the end-to-end tests show it during a full test run (its Yes
// restarts Windows, which under Wine carries out and clears the restart list
// of the whole prefix).  It comes up in front of setup's box as soon as that
// box is shown.  Should it be answered, it answers setup's box with Cancel,
// so that the case fails instead of waiting for ever.
class ForeignSetupBox {
public:
    ForeignSetupBox() : owner_(GetCurrentThreadId()) {
        thread_ = CreateThread(NULL, 0, &ForeignSetupBox::Show, this, 0, &id_);
    }
    ~ForeignSetupBox() {
        closing_ = true;
        if (HWND box = SetupBoxOf(id_)) PostMessageA(box, WM_COMMAND, IDNO, 0);
        if (thread_) {
            WaitForSingleObject(thread_, 10000);
            CloseHandle(thread_);
        }
    }
    bool up() const { return SetupBoxOf(id_) != NULL; }
    bool wasShown() const { return shown_; }
    bool pressed() const { return pressed_; }

private:
    static DWORD WINAPI Show(void* self) {
        ForeignSetupBox* box = static_cast<ForeignSetupBox*>(self);
        while (!box->closing_ && !SetupBoxOf(box->owner_)) Sleep(1);
        if (box->closing_) return 0;
        box->shown_ = true;
        MessageBoxA(NULL,
                    "Um die Installation abzuschliessen muss Ihr Rechner neu gestartet werden.\r\n"
                    "Moechten Sie jetzt neu starten?",
                    "Setup...", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
        if (!box->closing_) {
            box->pressed_ = true;
            if (HWND own = SetupBoxOf(box->owner_)) PostMessageA(own, WM_COMMAND, IDCANCEL, 0);
        }
        return 0;
    }

    DWORD owner_;
    DWORD id_ = 0;
    HANDLE thread_ = NULL;
    std::atomic<bool> closing_{false};
    std::atomic<bool> shown_{false};
    std::atomic<bool> pressed_{false};
};

// Presses a button of setup's message box as soon as it is shown (and the
// other program's box, if there is one, has come up in front of it).
struct BoxPress {
    WPARAM command;
    std::string buttons;  // the texts of the buttons, seen by the timer
    const ForeignSetupBox* other;
};
BoxPress* pendingPress;

void CALLBACK PressInBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = SetupBoxOf(GetCurrentThreadId());
    const ForeignSetupBox* other = pendingPress ? pendingPress->other : NULL;
    if (!box || !pendingPress || (other && !other->up() && !other->pressed())) return;
    KillTimer(NULL, timer);
    for (int id : {6, 7, 9}) {
        HWND button = GetDlgItem(box, id);
        if (!button) continue;
        char text[32];
        GetWindowTextA(button, text, sizeof text);
        pendingPress->buttons += std::to_string(id) + "=" + text + " ";
    }
    PostMessageA(box, WM_COMMAND, pendingPress->command, 0);
}

TEST_F(UiServices, MessageBoxButtonsAndAnswers) {
    struct Case {
        UINT flags;
        WPARAM press;
        int result;
        const char* buttons;
    } cases[] = {
        {MB_YESNO, 6, 6, "6=&Ja 7=&Nein 9=&Hilfe "},
        {MB_YESNO, 7, 7, "6=&Ja 7=&Nein 9=&Hilfe "},
        {MB_YESNO, IDCANCEL, 7, "6=&Ja 7=&Nein 9=&Hilfe "},  // Escape or the close box: No
        {0, 6, 6, "6=&OK 9=&Hilfe "},
    };
    ForeignSetupBox other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons + std::to_string(c.press));
        BoxPress press = {c.press, "", &other};
        pendingPress = &press;
        SetTimer(NULL, 0, 20, PressInBox);
        EXPECT_EQ(ShowMessageBox(NULL, "Frage an den Benutzer?", c.flags, 8019), c.result);
        EXPECT_EQ(press.buttons, c.buttons);
        pendingPress = NULL;
    }
    EXPECT_TRUE(other.wasShown());
    EXPECT_FALSE(other.pressed()) << "the other program's question was answered";
}

// The script's layout of a dialog, seen on the progress dialog of the English
// driver (its heading "Copying files" names its layout section).
class DialogLayout : public UiServices {
protected:
    // A rectangle of dialog units in pixels of this dialog.
    static RECT Pixels(HWND dialog, int x, int y, int w, int h) {
        RECT r = {x, y, w, h};
        MapDialogRect(dialog, &r);
        return r;
    }
    static RECT ClientRectOf(HWND dialog, HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(DialogLayout, WindowPosSharesOutTheFreeScreenSpace) {
    struct Case {
        const char* line;
        int x, y;  // percent of the free space
    } cases[] = {
        {"", 50, 50},  // no key: the middle
        {"windowpos=0,0\n", 0, 0},
        {"windowpos=100,100\n", 100, 100},
        {"windowpos=25,75\n", 25, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(std::string("[dialogdeu]\n") + c.line);
        HWND dialog = OpenProgressDialog(NULL, 0);
        ASSERT_TRUE(dialog);
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.left, MulDiv(GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left), c.x, 100));
        EXPECT_EQ(r.top, MulDiv(GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top), c.y, 100));
        // A caption naming no key of the script keeps its text.
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "dialogdeu.caption");
        CloseProgressDialog();
    }
}

TEST_F(DialogLayout, SectionNamedByTheHeadingSizesMovesAndAddsControls) {
    load("[dialogdeu]\ncaption=\"Testanwendung Setup\"\n"
         "[\"Copying files\"]\n"
         "SIZE=0,0,0,0,300,200\n"
         "\"CONTROL&cancel\",-2,button,0,10,20,42,16\n"
         "\"CONTROLZusatztext\",-3,static,0,117,150,100,10\n"
         "\"CONTROLNichts\",-3,keine.klasse,0,1,1,1,1\n");
    HBITMAP picture = CreateBitmap(8, 8, 1, 1, NULL);
    WizardBitmap = picture;
    HWND dialog = OpenProgressDialog(NULL, 0);
    WizardBitmap = NULL;
    ASSERT_TRUE(dialog);
    char caption[64];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Testanwendung Setup");

    RECT size = Pixels(dialog, 300, 200, 0, 0);
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_EQ(window.right - window.left, size.left);
    EXPECT_EQ(window.bottom - window.top, size.top);

    // The Cancel button, found by its text without regard to case, moved.
    RECT expected = Pixels(dialog, 10, 20, 42, 16);
    RECT cancel = ClientRectOf(dialog, GetDlgItem(dialog, IDC_CANCEL));
    EXPECT_EQ(cancel.left, expected.left);
    EXPECT_EQ(cancel.top, expected.top);
    EXPECT_EQ(cancel.right - cancel.left, expected.right);
    EXPECT_EQ(cancel.bottom - cancel.top, expected.bottom);

    // A control of that text did not exist: one of the named class is added.
    HWND added = FindWindowExA(dialog, NULL, "static", "Zusatztext");
    ASSERT_TRUE(added);
    EXPECT_EQ(GetWindowLongPtrA(added, GWLP_ID), -1);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(added, WM_GETFONT, 0, 0)), GetStockObject(ANSI_VAR_FONT));
    expected = Pixels(dialog, 117, 150, 100, 10);
    RECT addedRect = ClientRectOf(dialog, added);
    EXPECT_EQ(addedRect.left, expected.left);
    EXPECT_EQ(addedRect.top, expected.top);
    // A class that cannot be created places nothing.
    EXPECT_FALSE(FindWindowExA(dialog, NULL, NULL, "Nichts"));

    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, IDC_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0)),
              picture);
    CloseProgressDialog();
    DeleteObject(picture);
}

// The driver's wizard pages, opened modeless in the test's own process and
// driven through their commands.
class WizardPage : public DialogLayout {
protected:
    HWND open(UINT templateId, DLGPROC proc) {
        HWND page = CreateDialogParamA(LanguageDriver, MAKEINTRESOURCEA(templateId), NULL, proc, 0);
        EXPECT_TRUE(page);
        return page;
    }
};

TEST_F(WizardPage, NextDropsOneTrailingBackslashOfTheTarget) {
    load("[dialogdeu]\ndefdir32=Anwendung\n");
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"C:\\Ziel", "C:\\Ziel"},
        {"C:\\Ziel\\", "C:\\Ziel"},
        {"C:\\Ziel\\\\", "C:\\Ziel\\"},  // of two, one stays
        {"C:\\", "C:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        HWND page = open(IDD_TARGET_FOLDER, TargetDirDlgProc);
        ASSERT_TRUE(page);
        char shown[MAX_PATH];
        GetDlgItemTextA(page, IDC_TARGET_EDIT, shown, sizeof shown);
        EXPECT_NE(std::string(shown).find("\\Anwendung"), std::string::npos) << shown;
        SetDlgItemTextA(page, IDC_TARGET_EDIT, c.typed);
        SendMessageA(page, WM_COMMAND, IDC_NEXT, 0);
        EXPECT_STREQ(TargetFolder, c.stored);
        DestroyWindow(page);
    }
    TargetFolder[0] = '\0';
}

// The boxes checked at the start are exactly the setup type's modules, in
// whatever order the type names them; Next keeps the checked ids in the order
// of the module lines; every button stays within the page.
TEST_F(WizardPage, ModulePageChecksTheTypesModulesAndKeepsTheCheckedOnes) {
    load("[ModulesDeu]\nmodA,\"Modul A\"\nmodB,\"Modul B\"\nmodC,\"Modul C\"\nmodD,\"Modul D\"\n"
         "[type.custom]\nselectedmodules=modD,,modb\nspecial=userdef\n");
    ASSERT_EQ(ReadSetupType("type.custom"), 1);
    HWND page = open(IDD_MODULES, ModulesDlgProc);
    ASSERT_TRUE(page);
    const int checked[] = {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IsDlgButtonChecked(page, IDC_FIRST_MODULE + i), checked[i]) << i;
    EXPECT_FALSE(GetDlgItem(page, IDC_FIRST_MODULE + 4));
    // While the page is open the list holds every module id.
    for (const char* id : {"modA", "modB", "modC", "modD"}) EXPECT_TRUE(IsModuleSelected(id)) << id;

    RECT client;
    GetClientRect(page, &client);
    for (int id : {IDC_NEXT, IDC_BACK, IDC_CANCEL}) {
        RECT r = ClientRectOf(page, GetDlgItem(page, id));
        EXPECT_GE(r.left, 0) << id;
        EXPECT_LE(r.right, client.right) << id;
        EXPECT_LE(r.bottom, client.bottom) << id;
    }

    CheckDlgButton(page, IDC_FIRST_MODULE + 0, BST_CHECKED);
    CheckDlgButton(page, IDC_FIRST_MODULE + 3, BST_UNCHECKED);
    SendMessageA(page, WM_COMMAND, IDC_NEXT, 0);
    EXPECT_EQ(std::string(SelectedModuleList), "modA");
    EXPECT_EQ(std::string(SelectedModuleList + 5), "modB");
    EXPECT_EQ(SelectedModuleList[10], '\0');
    DestroyWindow(page);
}

// A module page of 1,400 modules, whose ids take more than the list's first
// block: while the page is open every id is in the list, and Next keeps
// every checked one, the last line's too.
TEST_F(WizardPage, ModulePageOfManyModulesKeepsEveryId) {
    std::string script = "[ModulesDeu]\n";
    char line[96];
    for (int i = 0; i < 1400; ++i) {
        snprintf(line, sizeof line, "Programmteil_%04d_langer_Name,\"Teil %d\"\n", i, i);
        script += line;
    }
    load(script + "[type.custom]\nselectedmodules=Programmteil_1399_langer_Name\nspecial=userdef\n");
    ASSERT_EQ(ReadSetupType("type.custom"), 1);
    HWND page = open(IDD_MODULES, ModulesDlgProc);
    ASSERT_TRUE(page);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_FIRST_MODULE + 1399), BST_CHECKED);
    EXPECT_TRUE(IsModuleSelected("Programmteil_1399_langer_Name"));
    EXPECT_TRUE(IsModuleSelected("Programmteil_0000_langer_Name"));

    CheckDlgButton(page, IDC_FIRST_MODULE + 0, BST_CHECKED);
    SendMessageA(page, WM_COMMAND, IDC_NEXT, 0);
    EXPECT_EQ(std::string(SelectedModuleList), "Programmteil_0000_langer_Name");
    EXPECT_EQ(std::string(SelectedModuleList + 30), "Programmteil_1399_langer_Name");
    EXPECT_EQ(SelectedModuleList[60], '\0');
    DestroyWindow(page);
}

// The main window's gradient without palette mode (the test display has
// none): blue 168 in the top-left band, 21 in the outer band at the bottom
// right, whatever the window's size.
TEST_F(UiServices, MainWindowBackgroundFallsFromBlue168To21) {
    load("[Morlin]\nLogfile=x\n");
    WNDCLASSA c = {};
    c.lpfnWndProc = MainWndProc;
    c.hInstance = GetModuleHandleA(NULL);
    c.lpszClassName = "qvMainWindowTest";
    ASSERT_TRUE(RegisterClassA(&c));
    for (SIZE size : {SIZE{300, 200}, SIZE{600, 420}}) {
        SCOPED_TRACE(size.cx);
        MainWindow = CreateWindowA(c.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, size.cx, size.cy, NULL, NULL,
                                   c.hInstance, NULL);
        ASSERT_TRUE(MainWindow);
        UpdateWindow(MainWindow);
        HDC dc = GetDC(MainWindow);
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 168));
        EXPECT_EQ(GetPixel(dc, size.cx - 1, size.cy - 1), RGB(0, 0, 21));
        ReleaseDC(MainWindow, dc);
        DestroyWindow(MainWindow);
        EXPECT_FALSE(MainWindow);  // forgotten when destroyed
        EXPECT_EQ(AbortFlag, 1);
        AbortFlag = 0;
    }
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));  // destroying ends the run
}

// The blue palette of palette mode: 129 entries, blue falling from 168 to 19
// (the division truncated toward zero), none collapsed into the system's.
TEST(BluePalette, BlueFallsFrom168To19) {
    HPALETTE palette = CreateBluePalette();
    ASSERT_TRUE(palette);
    PALETTEENTRY entries[130] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 130, entries), 129u);
    const struct {
        int k;
        BYTE blue;
    } cases[] = {{0, 168}, {1, 167}, {64, 93}, {127, 20}, {128, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(entries[c.k].peRed, 0);
        EXPECT_EQ(entries[c.k].peGreen, 0);
        EXPECT_EQ(entries[c.k].peBlue, c.blue);
        EXPECT_EQ(entries[c.k].peFlags, PC_NOCOLLAPSE);
    }
    DeleteObject(palette);
}

// A placeable metafile file: its 22-byte header is skipped and the metafile
// behind it read whole; a file with nothing behind the header gives none.
TEST(PlaceableMetafile, SkipsTheHeaderAndReadsTheMetafile) {
    HDC recorder = CreateMetaFileA(NULL);
    ASSERT_TRUE(recorder);
    Rectangle(recorder, 0, 0, 100, 50);
    HMETAFILE original = CloseMetaFile(recorder);
    ASSERT_TRUE(original);
    std::string bits(GetMetaFileBitsEx(original, 0, NULL), '\0');
    GetMetaFileBitsEx(original, static_cast<UINT>(bits.size()), &bits[0]);
    DeleteMetaFile(original);

    WinTempDir dir;
    const std::string header("\xD7\xCD\xC6\x9A" + std::string(18, '\0'));
    HMETAFILE loaded = LoadPlaceableMetafile(dir.write("bild.wmf", header + bits).c_str());
    ASSERT_TRUE(loaded);
    std::string read(GetMetaFileBitsEx(loaded, 0, NULL), '\0');
    GetMetaFileBitsEx(loaded, static_cast<UINT>(read.size()), &read[0]);
    EXPECT_EQ(read, bits);
    DeleteMetaFile(loaded);

    EXPECT_FALSE(LoadPlaceableMetafile(dir.write("leer.wmf", header).c_str()));
    EXPECT_FALSE(LoadPlaceableMetafile(dir.file("fehlt.wmf").c_str()));
}

}  // namespace
