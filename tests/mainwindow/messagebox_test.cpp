// The message boxes as the user sees them: a question carries the question
// mark and its default button, shown for real and answered by pressing a
// button of the window.
#include "messages.h"

#include "gui_test.h"

#include <wx/timer.h>

#include <windows.h>

namespace {

// What the visible message box of this thread showed.
struct ShownBox
{
    HWND window = nullptr;
    bool iconShown = false;
    int defaultButton = 0;
};

BOOL CALLBACK findBox(HWND window, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (IsWindowVisible(window) && wcscmp(className, L"#32770") == 0) {
        reinterpret_cast<ShownBox*>(param)->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK inspectControl(HWND child, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    auto* shown = reinterpret_cast<ShownBox*>(param);
    if (_wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        shown->iconShown = true;
    if (_wcsicmp(className, L"Button") == 0 && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        shown->defaultButton = GetDlgCtrlID(child);
    return TRUE;
}

class MessageBoxTest : public GuiTest {};

TEST_F(MessageBoxTest, QuestionShowsTheQuestionMarkAndItsDefaultButton)
{
    struct Case { const char* what; long style; int defaultButton; int press; int result; };
    const Case kCases[] = {
        {"Yes/No, No the default", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, IDNO, IDNO, wxNO},
        {"Yes/No/Cancel", wxYES_NO | wxCANCEL | wxICON_QUESTION, IDYES, IDCANCEL, wxCANCEL},
        {"Yes/No, Yes the default", wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, IDYES, IDYES, wxYES},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ShownBox shown;
        int ticks = 0;
        // Looks for the box while it runs, then presses the button; gives up
        // (and fails) after 10 seconds.
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&shown));
            if (shown.window == nullptr) {
                if (++ticks > 200)
                    poll.Stop();
                return;
            }
            poll.Stop();
            EnumChildWindows(shown.window, inspectControl, reinterpret_cast<LPARAM>(&shown));
            PostMessageW(shown.window, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
        });
        poll.Start(50);
        const int result = showMessage("Do you want to go on?", c.style);
        poll.Stop();

        ASSERT_NE(shown.window, nullptr) << "no message box appeared";
        EXPECT_TRUE(shown.iconShown);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
