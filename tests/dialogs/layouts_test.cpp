// The dialog layouts: every control with its identifier, class and first
// state, and what the fit and set-sizer flags do to the parent.
#include "dialoglayouts.h"

#include "gui_test.h"
#include "ids.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

using LayoutFunc = wxSizer* (*)(wxWindow*, bool, bool);

// Each test gets a fresh top-level dialog, made after GuiTest's set-up and deleted before its
// tear-down.
class LayoutTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dialog = new wxDialog(nullptr, wxID_ANY, "layout");
    }
    void TearDown() override
    {
        delete dialog;
        GuiTest::TearDown();
    }

    // Finds a control by identifier and checks its class at once; a missing or wrongly typed
    // control yields nullptr with a non-fatal failure naming the identifier, so callers still
    // assert before using it.
    template <typename T>
    T* control(int id)
    {
        T* found = dynamic_cast<T*>(dialog->FindWindow(id));
        EXPECT_NE(found, nullptr) << "control " << id;
        return found;
    }

    wxDialog* dialog = nullptr;
};

TEST_F(LayoutTest, FlagsDecideWhetherTheDialogTakesTheSizerAndItsSizeHints)
{
    struct Case
    {
        const char* name;
        LayoutFunc func;
    };
    // The three layout functions share one signature: parent, fit flag, set-sizer flag.
    const Case funcs[] = {{"progress", ProgressDialogFunc}, {"power", pwrDialogFunc}, {"warning", warningDialogFunc}};
    for (const Case& c : funcs) {
        // Bit 0 of flags is fit and bit 1 is set-sizer; 3, for example, sets both.
        for (int flags = 0; flags < 4; ++flags) {
            const bool fit = flags & 1, setSizer = flags & 2;
            SCOPED_TRACE(std::string(c.name) + (fit ? " fit" : "") + (setSizer ? " set-sizer" : ""));
            // A fresh parent per combination, so a minimum size set by an earlier call cannot
            // carry over.
            wxDialog parent(nullptr, wxID_ANY, "flags");
            const wxSize minBefore = parent.GetMinSize();
            wxSizer* top = c.func(&parent, fit, setSizer);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(parent.GetSizer() == top, setSizer);
            // The parent's minimum size changes only when it both takes the sizer and is fitted;
            // fit alone leaves it.
            EXPECT_EQ(parent.GetMinSize() != minBefore, fit && setSizer);
            if (!setSizer)
                delete top; // the caller owns a sizer it did not hand over
        }
    }
}

TEST_F(LayoutTest, ProgressDialogHasTwoFixedWidthLinesAGaugeAndCancelAsDefault)
{
    // Both flags true, so the dialog takes the sizer and sizes itself to it.
    ProgressDialogFunc(dialog, true, true);
    wxStaticText* first = control<wxStaticText>(ID_TEXT);
    wxStaticText* second = control<wxStaticText>(ID_PROGRESS_LINE2);
    wxGauge* gauge = control<wxGauge>(ID_PROGRESS_GAUGE);
    wxButton* cancel = control<wxButton>(ID_PROGRESS_CANCEL);
    ASSERT_TRUE(first && second && gauge && cancel);
    // Their widths as created; the sizer stretches both to the gauge's width.
    EXPECT_EQ(first->GetMinSize().x, 400);
    EXPECT_EQ(second->GetMinSize().x, 300);
    EXPECT_TRUE(first->GetLabel().empty());
    EXPECT_TRUE(second->GetLabel().empty());
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    // Cancel is the default button, so Enter answers it.
    EXPECT_EQ(dialog->GetDefaultItem(), cancel);

    // A line keeps its size whatever text it shows.
    dialog->Layout();
    const wxSize before = second->GetSize();
    second->SetLabel("Will cancel after finishing current DSP Setup. And a good deal more text than fits.");
    // A long label leaves the size unchanged; the first line is checked for the centring and
    // no-autoresize styles below.
    EXPECT_EQ(second->GetSize(), before);
    EXPECT_TRUE(first->HasFlag(wxALIGN_CENTRE_HORIZONTAL) && first->HasFlag(wxST_NO_AUTORESIZE));
}

TEST_F(LayoutTest, ConfirmationLayoutsStartWithYesDisabledOnItsFirstDigitAndNoAsDefault)
{
    struct Case
    {
        const char* name;
        LayoutFunc func;
        const char* digit;
        const char* heading;
        int headingPoints;
    };
    // Yes starts on the first digit of its count-down, 5 for power and 2 for warning, and stays
    // disabled until the count-down ends.
    const Case cases[] = {{"power", pwrDialogFunc, "5", "WARNING", 14},
                          {"warning", warningDialogFunc, "2", "ATTENTION", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxDialog parent(nullptr, wxID_ANY, "confirm");
        c.func(&parent, true, true);
        auto* yes = dynamic_cast<wxButton*>(parent.FindWindow(ID_DIALOG_YES));
        auto* no = dynamic_cast<wxButton*>(parent.FindWindow(ID_DIALOG_NO));
        ASSERT_TRUE(yes && no);
        EXPECT_EQ(yes->GetLabel(), c.digit);
        EXPECT_FALSE(yes->IsEnabled());
        EXPECT_EQ(no->GetLabel(), "&No");
        EXPECT_TRUE(no->IsEnabled());
        // No is the default button, so Enter answers No.
        EXPECT_EQ(parent.GetDefaultItem(), no);
        auto* heading = dynamic_cast<wxStaticText*>(parent.FindWindow(ID_TEXT));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->GetLabel(), c.heading);
        EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(heading->GetFont().GetPointSize(), c.headingPoints);
        EXPECT_EQ(heading->GetFont().GetFamily(), wxFONTFAMILY_SWISS);
    }
}

TEST_F(LayoutTest, PowerLayoutShowsTheHighVoltageSignAndColouredButtons)
{
    pwrDialogFunc(dialog, true, true);
    wxStaticBitmap* picture = control<wxStaticBitmap>(ID_PICTURE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(138, 126));
    wxWindow* yes = dialog->FindWindow(ID_DIALOG_YES);
    wxWindow* no = dialog->FindWindow(ID_DIALOG_NO);
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(yes->GetBackgroundColour(), *wxRED);
    EXPECT_EQ(no->GetBackgroundColour(), *wxGREEN);
    EXPECT_EQ(yes->GetForegroundColour(), *wxBLACK);
    // The question is the second plain label, in 14 points of normal weight.
    int labels = 0;
    wxWindow* question = nullptr;
    // The heading and the question share ID_TEXT; FindWindow would give only one, so the children
    // are counted in order and the second ID_TEXT taken.
    for (wxWindow* child : dialog->GetChildren())
        if (child->GetId() == ID_TEXT && ++labels == 2)
            question = child;
    ASSERT_NE(question, nullptr);
    // Only the start is compared; the printed label shows the whole text on failure.
    EXPECT_TRUE(question->GetLabel().StartsWith("Are you sure the Amplifier has been\ncorrectly setup"))
        << question->GetLabel();
    EXPECT_EQ(question->GetFont().GetPointSize(), 14);
    EXPECT_EQ(question->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
}

TEST_F(LayoutTest, WarningLayoutLeavesTheQuestionEmpty)
{
    // Fit false, set-sizer true; the question text is filled in by the warning dialog itself, so
    // here it must be empty.
    warningDialogFunc(dialog, false, true);
    wxStaticText* text = control<wxStaticText>(ID_WARNING_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetLabel().empty());
    // Unlike the power layout, the warning one has no picture.
    EXPECT_EQ(dialog->FindWindow(ID_PICTURE), nullptr);
    // Yes and No take equal shares of their row's width.
    for (int id : {int(ID_DIALOG_YES), int(ID_DIALOG_NO)}) {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_TRUE(button && button->GetContainingSizer());
        // Proportion 1 on both buttons makes the row split its width evenly between them.
        EXPECT_EQ(button->GetContainingSizer()->GetItem(button)->GetProportion(), 1) << id;
    }
}

} // namespace
