// A main window with its panel, the panel's messages recorded and answered
// in order, and events raised on the panel's controls as a user's action
// raises them.
#pragma once

#include "confirmdialog.h"
#include "frame.h"
#include "gui_test.h"
#include "messages.h"
#include "panel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct PanelMessage
{
    wxString text;
    long style;  // 0 for the warning and power dialogs
};

// Answers the warning and power dialogs (whose Yes only becomes usable after
// a count-down) from the same queue as the message boxes, so a test gives its
// answers in the order the user is asked.
class ConfirmDialogAnswers : public wxModalDialogHook
{
public:
    using Answer = std::function<int(const wxString& text, long style)>;
    explicit ConfirmDialogAnswers(Answer answer) : answer_(std::move(answer)) { Register(); }
    ~ConfirmDialogAnswers() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<CConfirmDialog*>(dialog) == nullptr)
            return wxID_NONE;
        wxString text;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                text << label->GetLabel();
        // The dialogs give 2 (the toolkit's Yes) only for Yes.
        return answer_(text, 0) == wxYES ? int(wxYES) : int(wxID_CANCEL);
    }
    void Exit(wxDialog*) override {}

private:
    Answer answer_;
};

class PanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        wxGetApp().confirmDialogs = true;
        setMessageHook([this](const wxString& text, long style) { return answerNext(text, style); });
        confirmAnswers.reset(new ConfirmDialogAnswers(
            [this](const wxString& text, long style) { return answerNext(text, style); }));
        frame = new CFrame();
        frame->Show();
        panel = frame->panel;
    }

    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        setMessageHook(MessageHook());
        confirmAnswers.reset();
        EXPECT_TRUE(answers.empty()) << answers.size() << " answer(s) not used";
        GuiTest::TearDown();
    }

    // A click on a button or check box of the panel.
    void click(int id, wxEventType type = wxEVT_BUTTON)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(panel->FindWindow(id));
        panel->GetEventHandler()->ProcessEvent(event);
    }

    // Text typed into a box (a text control or the port box), then Enter.
    template <typename Box>
    void typeAndEnter(Box* box, const wxString& text)
    {
        box->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, box->GetId());
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // The box loses the focus.
    void leave(wxTextCtrl* box)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, box->GetId());
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    static std::vector<wxString> rows(wxListCtrl* list)
    {
        std::vector<wxString> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row));
        return texts;
    }

    static void select(wxListCtrl* list, std::initializer_list<long> selected)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (long row : selected)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    // The bypass text is shown and covers a delay grid exactly, from the
    // first input box to the last output box.
    static bool covered(wxStaticText* info, wxTextCtrl* first, wxTextCtrl* last)
    {
        const wxRect area(first->GetPosition(), last->GetRect().GetBottomRight());
        return info->IsShown() && info->GetRect() == area;
    }

    CFrame* frame = nullptr;
    CPanel* panel = nullptr;
    int answerNext(const wxString& text, long style)
    {
        messages.push_back({text, style});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected message: " << text;
            return int(wxNO);
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::unique_ptr<ConfirmDialogAnswers> confirmAnswers;
    std::vector<PanelMessage> messages;
    std::deque<int> answers; // wxYES, wxNO, wxOK in the order the messages come
};
