// setup's user-interface services in the test's own process: the progress
// dialog (from the English driver's template), its status lines and bar, the
// message pump with the quit message and F3, and the in-memory message box.
#include "language_fixture.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UiServices : public ::testing::Test {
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
    // A range of 0 paints as 1, a position above the range as 100 %.
    HWND bar = GetDlgItem(OpenProgressDialog(NULL, 0), IDC_PROGRESS_BAR);
    ProgressSetRange(0);
    ProgressSetPos(40);
    EXPECT_TRUE(RedrawWindow(bar, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW));
    OpenProgressDialog(NULL, 0);
    EXPECT_EQ(ProgressGetPos(), 0);  // every opening starts the bar anew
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

// Presses a button of setup's message box as soon as it is shown.
struct BoxPress {
    WPARAM command;
    std::string buttons;  // the texts of the buttons, seen by the timer
};
BoxPress* pendingPress;

void CALLBACK PressInBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA(NULL, "Setup...");
    if (!box || !pendingPress) return;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons + std::to_string(c.press));
        BoxPress press = {c.press, ""};
        pendingPress = &press;
        SetTimer(NULL, 0, 20, PressInBox);
        EXPECT_EQ(ShowMessageBox(NULL, "Frage an den Benutzer?", c.flags, 8019), c.result);
        EXPECT_EQ(press.buttons, c.buttons);
        pendingPress = NULL;
    }
}

}  // namespace
