// The power and warning confirmations: the count-down of the Yes button, the
// self-closing after 30 seconds and every way of answering.  The dialogs'
// timer is driven by hand (a tick is a timer event), so no test waits for
// the real seconds; the modal runs are real, answered by posted keys and clicks.
#include "pwrdialog.h"
#include "warningdialog.h"

#include "gui_test.h"
#include "ids.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

namespace {

enum class Kind { Power, Warning };

std::unique_ptr<CConfirmDialog> make(Kind kind, const wxString& question = "Do you want to activate this Setup?")
{
    if (kind == Kind::Power)
        return std::unique_ptr<CConfirmDialog>(new CPwrDialog(nullptr));
    return std::unique_ptr<CConfirmDialog>(new CWarningDialog(nullptr, question));
}

// A dialog whose ticks the test gives by hand: the real timer is stopped.
std::unique_ptr<CConfirmDialog> driven(Kind kind)
{
    auto dialog = make(kind);
    dialog->m_timer.Stop();
    return dialog;
}

const char* nameOf(Kind kind) { return kind == Kind::Power ? "power" : "warning"; }

class ConfirmTest : public GuiTest
{
protected:
    // One second of the dialog's timer.
    static void tick(CConfirmDialog& dialog, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            wxTimerEvent event(dialog.m_timer);
            dialog.GetEventHandler()->ProcessEvent(event);
        }
    }

    // Shows the dialog modally for real; `during` runs once its loop is going.
    static int runModal(CConfirmDialog& dialog, std::function<void(CConfirmDialog&)> during)
    {
        return runModalGuarded(dialog, [&dialog, during](wxDialog*) { during(dialog); });
    }

    // Escape as the toolkit reports it from its keyboard hook (which posted
    // key messages do not reach).
    static void escape(CConfirmDialog& dialog)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(key);
    }
    // A key delivered to the dialog's focused control.
    static void postKey(CConfirmDialog& dialog, WPARAM key)
    {
        HWND focus = ::GetFocus();
        if (focus == nullptr)
            focus = static_cast<HWND>(dialog.GetHWND());
        ::PostMessageW(focus, WM_KEYDOWN, key, 1);
        ::PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    }
};

TEST_F(ConfirmTest, YesCountsDownOnceATickAndBecomesUsable)
{
    struct Case
    {
        Kind kind;
        std::vector<const char*> labels; // after ticks 1, 2, ...
    };
    const Case cases[] = {{Kind::Power, {"4", "3", "2", "1", "&Yes"}}, {Kind::Warning, {"1", "&Yes"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.kind));
        auto dialog = make(c.kind);
        EXPECT_TRUE(dialog->m_timer.IsRunning());
        EXPECT_EQ(dialog->m_timer.GetInterval(), 1000);
        EXPECT_FALSE(dialog->m_timer.IsOneShot());
        dialog->m_timer.Stop(); // the ticks below are given by hand
        EXPECT_EQ(dialog->GetTitle(), wxTheApp->GetAppName());
        ASSERT_NE(dialog->m_yes, nullptr);
        for (size_t i = 0; i < c.labels.size(); ++i) {
            tick(*dialog);
            EXPECT_EQ(dialog->m_yes->GetLabel(), c.labels[i]) << "tick " << i + 1;
            EXPECT_EQ(dialog->m_yes->IsEnabled(), i + 1 == c.labels.size()) << "tick " << i + 1;
        }
        tick(*dialog, 10); // nothing changes after that
        EXPECT_EQ(dialog->m_yes->GetLabel(), "&Yes");
        EXPECT_TRUE(dialog->m_yes->IsEnabled());
    }
}

TEST_F(ConfirmTest, WithoutAnAnswerTheDialogClosesItselfAsNoAtTick30)
{
    for (Kind kind : {Kind::Power, Kind::Warning}) {
        SCOPED_TRACE(nameOf(kind));
        auto dialog = driven(kind);
        bool openAt29 = false;
        const int result = runModal(*dialog, [&](CConfirmDialog& d) {
            tick(d, 29);
            openAt29 = d.IsModal();
            tick(d);
        });
        EXPECT_TRUE(openAt29);
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(dialog->m_count, 30);
    }
}

TEST_F(ConfirmTest, YesAfterTheCountDownGivesTwo)
{
    for (Kind kind : {Kind::Power, Kind::Warning}) {
        SCOPED_TRACE(nameOf(kind));
        auto dialog = driven(kind);
        const int result = runModal(*dialog, [kind](CConfirmDialog& d) {
            tick(d, kind == Kind::Power ? 5 : 2);
            ::PostMessageW(static_cast<HWND>(d.m_yes->GetHWND()), BM_CLICK, 0, 0);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(result, wxYES);
    }
}

TEST_F(ConfirmTest, EveryOtherWayOfClosingGivesTheCancelResult)
{
    struct Case
    {
        const char* name;
        std::function<void(CConfirmDialog&)> answer;
    };
    const Case cases[] = {
        {"Enter at once (No is the default button)", [](CConfirmDialog& d) { postKey(d, VK_RETURN); }},
        {"Escape", [](CConfirmDialog& d) { escape(d); }},
        {"close box", [](CConfirmDialog& d) { ::PostMessageW(static_cast<HWND>(d.GetHWND()), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"No", [](CConfirmDialog& d) { ::PostMessageW(static_cast<HWND>(d.FindWindow(ID_DIALOG_NO)->GetHWND()), BM_CLICK, 0, 0); }},
        {"No after Yes became usable", [](CConfirmDialog& d) {
             tick(d, 5);
             ::PostMessageW(static_cast<HWND>(d.FindWindow(ID_DIALOG_NO)->GetHWND()), BM_CLICK, 0, 0);
         }},
    };
    for (Kind kind : {Kind::Power, Kind::Warning}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
            auto dialog = driven(kind);
            EXPECT_EQ(runModal(*dialog, c.answer), wxID_CANCEL);
        }
    }
}

TEST_F(ConfirmTest, YesCannotAnswerBeforeTheCountDownHasEnabledIt)
{
    struct Case
    {
        const char* name;
        std::function<void(CConfirmDialog&)> press;
    };
    const Case cases[] = {
        // The dialog manager's IDCANCEL has the Yes button's number.
        {"command 2", [](CConfirmDialog& d) {
             wxCommandEvent click(wxEVT_BUTTON, ID_DIALOG_YES);
             click.SetEventObject(d.m_yes);
             d.GetEventHandler()->ProcessEvent(click);
         }},
    };
    for (Kind kind : {Kind::Power, Kind::Warning}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
            auto dialog = driven(kind);
            int codeAfterPress = -1;
            const int result = runModal(*dialog, [&](CConfirmDialog& d) {
                tick(d, kind == Kind::Power ? 4 : 1); // one second short
                c.press(d);
                d.CallAfter([&codeAfterPress, &d] {
                    codeAfterPress = d.GetReturnCode(); // still 0: the run was not ended
                    ::PostMessageW(static_cast<HWND>(d.FindWindow(ID_DIALOG_NO)->GetHWND()), BM_CLICK, 0, 0);
                });
            });
            EXPECT_EQ(codeAfterPress, 0);
            EXPECT_EQ(result, wxID_CANCEL);
        }
    }
}

TEST_F(ConfirmTest, WarningShowsTheQuestionAndGrowsToFitIt)
{
    CWarningDialog shortOne(nullptr, "Short?");
    CWarningDialog longOne(nullptr, "Do you want to reset all DSP setups and delay values in the Amplifier ?\n"
                                    "Input/Output delaying will be suspended.");
    EXPECT_EQ(longOne.FindWindow(ID_WARNING_TEXT)->GetLabel(),
              "Do you want to reset all DSP setups and delay values in the Amplifier ?\nInput/Output delaying will be suspended.");
    EXPECT_GT(longOne.GetSize().x, shortOne.GetSize().x);
    EXPECT_GT(longOne.GetSize().y, shortOne.GetSize().y);
    // The whole question fits in the dialog.
    const wxWindow* text = longOne.FindWindow(ID_WARNING_TEXT);
    EXPECT_GE(text->GetSize().x, text->GetBestSize().x);
    EXPECT_LE(text->GetRect().GetRight(), longOne.GetClientSize().x);
}

TEST_F(ConfirmTest, AWarningThatIsNotShownOnlyHidesAtTick30)
{
    // The upload builds its warning without showing it while confirmation
    // dialogs are off; its timer goes on ticking during the upload.
    CWarningDialog dialog(nullptr, "Do you want to upload the configuration to the amplifier");
    tick(dialog, 31);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.m_count, 31);
    EXPECT_TRUE(dialog.m_yes->IsEnabled());
}

} // namespace
