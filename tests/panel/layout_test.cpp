// The two faces' layouts: the flags, the empty controls they leave for the
// panel, and the differences between the faces that the panel relies on.
#include "gui_test.h"
#include "ids.h"
#include "panellayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

namespace {

// The faces are built into parent inside a real frame so their controls can be found by id.
class Layouts : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "layouts");
        parent = new wxPanel(frame);
    }
    void TearDown() override
    {
        frame->Destroy();
        // The frame's destruction waits for idle time, so idle processing runs it before the GUI
        // teardown.
        wxTheApp->ProcessIdle();
        GuiTest::TearDown();
    }
    template <typename T>
    T* find(int id) const
    {
        // A missing id or a control of another type both give null, and the expectation names the
        // id.
        T* w = dynamic_cast<T*>(parent->FindWindow(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    wxFrame* frame = nullptr;
    wxPanel* parent = nullptr;
};

// With the last flag false the face leaves the window without sizer or minimum size; with it true
// it installs the sizer, and fit then sets the minimum size to the sizer's.
TEST_F(Layouts, SizerAndSizeHintsFollowTheFlags)
{
    using Func = wxSizer* (*)(wxWindow*, bool, bool);
    for (Func func : {Func(&LivePanelFunc), Func(&DocumentPanelFunc)}) {
        for (bool fit : {false, true}) {
            wxPanel* p = new wxPanel(frame);
            wxSizer* top = func(p, fit, false);
            EXPECT_EQ(p->GetSizer(), nullptr);
            EXPECT_EQ(p->GetMinSize(), wxDefaultSize);
            // The returned sizer is not attached by the face, so it is handed to the panel here to
            // be freed with it.
            p->SetSizer(top); // the caller owns it

            wxPanel* q = new wxPanel(frame);
            top = func(q, fit, true);
            EXPECT_EQ(q->GetSizer(), top);
            if (fit)
                EXPECT_EQ(q->GetMinSize(), top->GetMinSize());
            else
                EXPECT_EQ(q->GetMinSize(), wxDefaultSize);
        }
    }
}

TEST_F(Layouts, FacesStartEmptyWithTheirDifferences)
{
    // Both faces share one parent so find reaches the controls of each.
    wxBoxSizer* both = new wxBoxSizer(wxHORIZONTAL);
    both->Add(DocumentPanelFunc(parent, false, false));
    both->Add(LivePanelFunc(parent, false, false));
    parent->SetSizer(both);

    EXPECT_EQ(livePanelFuncSizer->GetItem(livePanelDocumentSizer)->GetSizer(), livePanelDocumentSizer);
    EXPECT_NE(livePanelFirstHSizer->GetItem(livePanelSizerPower), nullptr);

    // The loop takes every id from the first input to the fourth output to name a text box.
    for (int id = ID_LIVE_DELAY_INPUT1; id <= ID_LIVE_DELAY_OUTPUT1 + 3; ++id)
        EXPECT_TRUE(find<wxTextCtrl>(id)->IsEmpty());
    for (int id = ID_DOC_DELAY_INPUT1; id <= ID_DOC_DELAY_OUTPUT1 + 3; ++id)
        EXPECT_TRUE(find<wxTextCtrl>(id)->IsEmpty());
    for (int id : {ID_LIVE_TEMPERATURE, ID_LIVE_FILTER, ID_LIVE_AMPNAME, ID_DOC_TEMPERATURE, ID_DOC_FILTER})
        EXPECT_TRUE(find<wxTextCtrl>(id)->IsEmpty()) << id;
    EXPECT_EQ(find<wxStaticText>(ID_LIVE_FIRMWARE)->GetLabel(), "");
    EXPECT_EQ(find<wxComboBox>(ID_LIVE_PORT)->GetCount(), 0u);
    EXPECT_EQ(find<wxChoice>(ID_DOC_MODEL)->GetCount(), 0u);

    wxListCtrl* live = find<wxListCtrl>(ID_LIVE_SETUPS);
    wxListCtrl* draft = find<wxListCtrl>(ID_DOC_SETUPS);
    // The faces leave columns and rows to the panel.
    for (wxListCtrl* list : {live, draft}) {
        EXPECT_EQ(list->GetColumnCount(), 0);
        EXPECT_EQ(list->GetItemCount(), 0);
    }
    // The draft list takes several selected rows, the live list one.
    EXPECT_TRUE(live->HasFlag(wxLC_SINGLE_SEL));
    EXPECT_FALSE(draft->HasFlag(wxLC_SINGLE_SEL));
    // A column and three rows per list let the selection modes be tried.
    draft->InsertColumn(0, "");
    live->InsertColumn(0, "");
    for (int i = 0; i < 3; ++i) {
        draft->InsertItem(i, "row");
        live->InsertItem(i, "row");
    }
    for (long row : {0, 2}) {
        draft->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        live->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Selecting rows 0 and 2 keeps both in the draft list but only one in the live list.
    EXPECT_EQ(draft->GetSelectedItemCount(), 2);
    EXPECT_EQ(live->GetSelectedItemCount(), 1);

    // The tooltips number the channels from 1.
    for (int c = 0; c < 4; ++c) {
        const wxString tip = wxString::Format("Mute Channel %d Output", c + 1);
        EXPECT_EQ(find<wxCheckBox>(ID_LIVE_MUTE1 + c)->GetToolTipText(), tip);
        EXPECT_EQ(find<wxCheckBox>(ID_DOC_MUTE1 + c)->GetToolTipText(), tip);
    }

    // These start disabled; the others must be usable at once.
    for (int id : {ID_LIVE_POWER, ID_LIVE_ENABLE_SETUP, ID_DOC_CHOOSE_SETUP, ID_DOC_ENABLE_SETUP, ID_DOC_RESET_SETUP})
        EXPECT_FALSE(find<wxButton>(id)->IsEnabled()) << id;
    EXPECT_FALSE(find<wxChoice>(ID_DOC_MODEL)->IsEnabled());
    for (int id : {ID_LIVE_CONNECT, ID_LIVE_RESET_ALL, ID_LIVE_BYPASS, ID_DOC_BYPASS, ID_DOC_ZERO_DELAYS})
        EXPECT_TRUE(find<wxButton>(id)->IsEnabled()) << id;

    // Every box that commits on Enter asks the toolkit for the enter event.
    const int enterBoxes[] = {ID_LIVE_DELAY_INPUT1, ID_LIVE_DELAY_OUTPUT1 + 3, ID_LIVE_AMPNAME, ID_LIVE_TEMPERATURE,
                              ID_DOC_DELAY_INPUT1, ID_DOC_TEMPERATURE, ID_LIVE_PORT};
    for (int id : enterBoxes)
        EXPECT_TRUE(parent->FindWindow(id)->HasFlag(wxTE_PROCESS_ENTER)) << id;
    // The filter boxes do not ask for the enter event.
    EXPECT_FALSE(find<wxTextCtrl>(ID_LIVE_FILTER)->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(find<wxTextCtrl>(ID_DOC_FILTER)->HasFlag(wxTE_PROCESS_ENTER));
}

} // namespace
