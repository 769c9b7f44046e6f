/*
 * A scrolled window with two faces side by side: the document face edits the draft document and
 * the live face shows and drives the connected amplifier through the frame's send and receive
 * calls. Both faces are built by the panel layout functions, and their controls are found
 * afterwards by their fixed identifiers. Text boxes commit on Enter or on losing the focus.
 * showValue records what the panel itself wrote, so a box left untouched commits nothing. While a
 * face has no active setup, its delay boxes are hidden and a centred bypass text is laid over
 * their grid by the Layout override. setConnected shows or hides the live document part of the
 * live face.
 */
#include "panel.h"

#include "pwrdialog.h"
#include "warningdialog.h"

#include "app.h"
#include "delayinput.h"
#include "frame.h"
#include "ids.h"
#include "messages.h"
#include "numbers.h"
#include "panellayouts.h"
#include "pictures.h"
#include "serialports.h"
#include "setuplist.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/regex.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

namespace {

// Bounds every index into a document's dspsetup array; a document's numberOfDspSetups is clamped
// to it before any loop over slots.
const int kMaxSetupSlot = CDocument::maxDspSetups;

// The order of two setup paths by their file-name parts, ignoring case.
int compareFilenameIgnoringCase(const wxString& a, const wxString& b)
{
    // Only the file-name parts count, so "x\B.qds" sorts after "y\a.qds" whatever their folders
    // are.
    return CApp::fileNameFromPath(a).CmpNoCase(CApp::fileNameFromPath(b));
}

// The filter box's text as both faces test it: without trailing blanks.
wxString filterTextOf(const wxTextCtrl* box)
{
    // Trim(true) cuts blanks from the right only. "a OR " becomes "a OR", which no longer holds "
    // OR ", so matches treats it as the plain text "A OR".
    wxString text = box->GetValue();
    return text.Trim(true);
}

} // namespace

// The four channel boxes of each kind get one entry each and share a handler, which finds the
// channel from the event identifier. Focus loss is bound per box in the constructor, because focus
// events do not travel up to the parent as command events do.
wxBEGIN_EVENT_TABLE(CPanel, wxScrolledWindow)
    EVT_CHOICE(ID_DOC_MODEL, CPanel::OnModelChanged)
    EVT_BUTTON(ID_DOC_CHOOSE_SETUP, CPanel::OnSetupLoadClicked)
    EVT_BUTTON(ID_DOC_ENABLE_SETUP, CPanel::OnSetupEnableClicked)
    EVT_BUTTON(ID_DOC_RESET_SETUP, CPanel::OnSetupResetClicked)
    EVT_BUTTON(ID_DOC_BYPASS, CPanel::OnBypass)
    EVT_BUTTON(ID_DOC_ZERO_DELAYS, CPanel::OnZeroDelays)
    EVT_LIST_ITEM_SELECTED(ID_DOC_SETUPS, CPanel::OnListSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(ID_DOC_SETUPS, CPanel::OnListSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(ID_DOC_SETUPS, CPanel::OnListActivated)
    EVT_TEXT_ENTER(ID_DOC_DELAY_INPUT1 + 0, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_INPUT1 + 1, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_INPUT1 + 2, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_INPUT1 + 3, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_OUTPUT1 + 0, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_OUTPUT1 + 1, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_OUTPUT1 + 2, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_DELAY_OUTPUT1 + 3, CPanel::OnDelayEnter)
    EVT_TEXT_ENTER(ID_DOC_TEMPERATURE, CPanel::OnTemperatureEnter)
    EVT_TEXT(ID_DOC_FILTER, CPanel::OnFilterChanged)
    EVT_CHECKBOX(ID_DOC_MUTE1 + 0, CPanel::OnMuteClicked)
    EVT_CHECKBOX(ID_DOC_MUTE1 + 1, CPanel::OnMuteClicked)
    EVT_CHECKBOX(ID_DOC_MUTE1 + 2, CPanel::OnMuteClicked)
    EVT_CHECKBOX(ID_DOC_MUTE1 + 3, CPanel::OnMuteClicked)
    EVT_BUTTON(ID_DOC_MUTE_ALL, CPanel::OnMuteClicked)
    EVT_BUTTON(ID_LIVE_ENABLE_SETUP, CPanel::OnLiveSetupEnableClicked)
    EVT_BUTTON(ID_LIVE_BYPASS, CPanel::OnLiveBypass)
    EVT_BUTTON(ID_LIVE_ZERO_DELAYS, CPanel::OnLiveZeroDelays)
    EVT_LIST_ITEM_SELECTED(ID_LIVE_SETUPS, CPanel::OnLiveListSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(ID_LIVE_SETUPS, CPanel::OnLiveListSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(ID_LIVE_SETUPS, CPanel::OnLiveListActivated)
    EVT_TEXT_ENTER(ID_LIVE_PORT, CPanel::OnPortConnect)
    EVT_COMBOBOX(ID_LIVE_PORT, CPanel::OnPortCombo)
    EVT_BUTTON(ID_LIVE_CONNECT, CPanel::OnPortConnect)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_INPUT1 + 0, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_INPUT1 + 1, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_INPUT1 + 2, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_INPUT1 + 3, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_OUTPUT1 + 0, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_OUTPUT1 + 1, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_OUTPUT1 + 2, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_DELAY_OUTPUT1 + 3, CPanel::OnLiveDelayEnter)
    EVT_TEXT_ENTER(ID_LIVE_AMPNAME, CPanel::OnLiveAmpnameEnter)
    EVT_CHECKBOX(ID_LIVE_MUTE1 + 0, CPanel::OnLiveMuteClicked)
    EVT_CHECKBOX(ID_LIVE_MUTE1 + 1, CPanel::OnLiveMuteClicked)
    EVT_CHECKBOX(ID_LIVE_MUTE1 + 2, CPanel::OnLiveMuteClicked)
    EVT_CHECKBOX(ID_LIVE_MUTE1 + 3, CPanel::OnLiveMuteClicked)
    EVT_BUTTON(ID_LIVE_MUTE_ALL, CPanel::OnLiveMuteClicked)
    EVT_BUTTON(ID_LIVE_POWER, CPanel::OnLivePwrClicked)
    EVT_TEXT_ENTER(ID_LIVE_TEMPERATURE, CPanel::OnLiveTemperatureEnter)
    EVT_TEXT(ID_LIVE_FILTER, CPanel::OnLiveFilterChanged)
    EVT_BUTTON(ID_LIVE_RESET_ALL, CPanel::OnLiveResetAllClicked)
    EVT_SIZE(CPanel::OnSize)
wxEND_EVENT_TABLE()

namespace {
// Relies on the layout having created a control of type T under that identifier; the cast checks
// nothing, and a control that is not found comes back as null.
template <typename T>
T* control(wxWindow* parent, int id)
{
    return static_cast<T*>(parent->FindWindow(id));
}

// Picture 0 marks an inactive setup row and picture 1 the active one, as liveFileUploaded sets
// them. Each list needs a list of its own, because AssignImageList hands ownership to the control.
wxImageList* setupPictures()
{
    wxImageList* images = new wxImageList(16, 16, true, 2);
    images->Add(ImageList2BitmapsFunc(0));
    images->Add(ImageList2BitmapsFunc(1));
    return images;
}
} // namespace

CPanel::CPanel(CFrame* frame)
    // No tab traversal: Enter reaches the focused text box, which commits it.
    : wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL)
    , m_frame(frame)
    , m_bypassed(false)
    , m_liveBypassed(false)
    , m_connected(false)
    , m_liveRelayout(false)
    , m_warnedUnuploaded(false)
{
    // The layout functions are called with both flags false, so finishLayout only returns their
    // top sizers and the panel places both faces in its own sizer.
    wxBoxSizer* vertical = new wxBoxSizer(wxVERTICAL);
    SetSizer(vertical);
    wxBoxSizer* faces = new wxBoxSizer(wxHORIZONTAL);
    vertical->Add(faces, 1, wxGROW, 5);
    faces->Add(DocumentPanelFunc(this, false, false), 1, wxGROW, 5);
    faces->Add(LivePanelFunc(this, false, false), 1, wxGROW, 5);

    m_list = control<CSetupList>(this, ID_DOC_SETUPS);
    m_modelChoice = control<wxChoice>(this, ID_DOC_MODEL);
    // Choice index 0, 1 and 2 stand for the draft's model numbers 0, 1 and anything else;
    // showDocument and OnModelChanged use the same mapping.
    m_modelChoice->Append(_("    5 DSP Setups"));
    m_modelChoice->Append(_("  10 DSP Setups"));
    m_modelChoice->Append(_("300 DSP Setups"));
    m_modelChoice->SetSelection(0);
    m_setupLoadButton = control<wxButton>(this, ID_DOC_CHOOSE_SETUP);
    m_setupEnableButton = control<wxButton>(this, ID_DOC_ENABLE_SETUP);
    m_setupResetButton = control<wxButton>(this, ID_DOC_RESET_SETUP);
    m_bypassButton = control<wxButton>(this, ID_DOC_BYPASS);
    m_portCombo = control<wxComboBox>(this, ID_LIVE_PORT);
    m_connectionButton = control<wxButton>(this, ID_LIVE_CONNECT);
    m_temperature = control<wxTextCtrl>(this, ID_DOC_TEMPERATURE);
    m_filter = control<wxTextCtrl>(this, ID_DOC_FILTER);
    m_filter->SetMaxLength(100);
    for (int c = 0; c < 4; ++c) {
        m_delayInput[c] = control<wxTextCtrl>(this, ID_DOC_DELAY_INPUT1 + c);
        m_delayOutput[c] = control<wxTextCtrl>(this, ID_DOC_DELAY_OUTPUT1 + c);
        m_mute[c] = control<wxCheckBox>(this, ID_DOC_MUTE1 + c);
    }

    // One text serves both faces; each face gets its own static text built from it.
    const wxString bypassText = _("Delays are not availably while the DSP is bypassed");
    // This text belongs to no sizer; the Layout override sizes it and moves it over the delay
    // grid.
    m_bypassInfo = new wxStaticText(this, wxID_ANY, bypassText, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER);
    m_bypassInfo->Hide();

    m_muteAll = control<wxButton>(this, ID_DOC_MUTE_ALL);
    m_muteAll->Disable();
    for (wxCheckBox* mute : m_mute)
        mute->Disable();

    // The power supply box is never shown.
    livePanelFirstHSizer->Hide(livePanelSizerPower, true);

    m_liveList = control<CSetupList>(this, ID_LIVE_SETUPS);
    // The channel count is read once, here. Only the boxes of existing channels get focus-loss
    // handlers, so a box beyond the count commits only through Enter.
    const int channels = wxGetApp().draftDocument.numberOfChannels;
    for (int c = 0; c < 4; ++c) {
        m_liveDelayInput[c] = control<wxTextCtrl>(this, ID_LIVE_DELAY_INPUT1 + c);
        m_liveDelayOutput[c] = control<wxTextCtrl>(this, ID_LIVE_DELAY_OUTPUT1 + c);
        m_liveMute[c] = control<wxCheckBox>(this, ID_LIVE_MUTE1 + c);
        if (c < channels) {
            m_liveDelayInput[c]->Bind(wxEVT_KILL_FOCUS, &CPanel::OnLiveDelayKillFocus, this);
            m_liveDelayOutput[c]->Bind(wxEVT_KILL_FOCUS, &CPanel::OnLiveDelayKillFocus, this);
        }
    }
    m_liveBypassInfo = new wxStaticText(this, wxID_ANY, bypassText, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER);
    m_liveBypassInfo->Hide();

    m_liveSetupEnableButton = control<wxButton>(this, ID_LIVE_ENABLE_SETUP);
    m_liveMuteAll = control<wxButton>(this, ID_LIVE_MUTE_ALL);
    m_resetAllButton = control<wxButton>(this, ID_LIVE_RESET_ALL);
    m_powerButton = control<wxButton>(this, ID_LIVE_POWER);
    m_liveTemperature = control<wxTextCtrl>(this, ID_LIVE_TEMPERATURE);
    m_liveFilter = control<wxTextCtrl>(this, ID_LIVE_FILTER);
    m_liveFilter->SetMaxLength(100);

    // Each list takes ownership of its own image list.
    m_list->AssignImageList(setupPictures(), wxIMAGE_LIST_SMALL);
    m_liveList->AssignImageList(setupPictures(), wxIMAGE_LIST_SMALL);

    // The c < 4 bound keeps a draft that claims more channels inside the four boxes of each kind.
    for (int c = 0; c < channels && c < 4; ++c) {
        m_delayInput[c]->Bind(wxEVT_KILL_FOCUS, &CPanel::OnDelayKillFocus, this);
        m_delayOutput[c]->Bind(wxEVT_KILL_FOCUS, &CPanel::OnDelayKillFocus, this);
    }
    m_temperature->Bind(wxEVT_KILL_FOCUS, &CPanel::OnTemperatureKillFocus, this);
    m_liveTemperature->Bind(wxEVT_KILL_FOCUS, &CPanel::OnLiveTemperatureKillFocus, this);
    m_ampname = control<wxTextCtrl>(this, ID_LIVE_AMPNAME);
    m_ampname->Bind(wxEVT_KILL_FOCUS, &CPanel::OnLiveAmpnameKillFocus, this);
    // The amplifier name box takes at most 80 characters, the filter boxes 100.
    m_ampname->SetMaxLength(80);
    m_firmwareLabel = control<wxStaticText>(this, ID_LIVE_FIRMWARE);

    // Ports are appended without clearing the box first, so this fills it once, at construction.
    enumComPorts();

    // From "connected" to disconnected: the live face takes its full
    // disconnected form.
    m_connected = true;
    setConnected(false);

    // Files dropped from the shell are not accepted: the panel is no drop
    // target.

    // The mute controls are never shown.
    for (int c = 0; c < 4; ++c) {
        m_mute[c]->Hide();
        m_liveMute[c]->Hide();
    }
    m_muteAll->Hide();
    m_liveMuteAll->Hide();

    // With 20 pixels per scroll unit and 45 by 33 units, the scrollable area is 900 by 660 pixels,
    // starting at the top left.
    vertical->SetSizeHints(this);
    Layout();
    Fit();
    SetScrollbars(20, 20, 45, 33, 0, 0);
}

CPanel::~CPanel() = default;

bool CPanel::Layout()
{
    // While the layout is held, each call does nothing and returns false; layoutBuiltPanel
    // releases the hold and does the postponed layout.
    if (m_layoutHeld)
        return false;
    const bool done = wxScrolledWindow::Layout();
    // Stretches a bypass text from the top left of the first input box to the bottom right of the
    // last output box. With the first box at (10,40) and the last at (200,120), sized 60 by 20,
    // the text becomes 250 by 100 at (10,40). Raise keeps it above the boxes.
    auto cover = [](wxStaticText* info, wxTextCtrl* first, wxTextCtrl* last) {
        const wxPoint p = first->GetPosition();
        const wxPoint q = last->GetPosition();
        const wxSize s = last->GetSize();
        info->SetSize(q.x + s.x - p.x, q.y + s.y - p.y);
        info->Move(p);
        info->Raise();
    };
    if (m_bypassed)
        cover(m_bypassInfo, m_delayInput[0], m_delayOutput[3]);
    if (m_liveBypassed)
        cover(m_liveBypassInfo, m_liveDelayInput[0], m_liveDelayOutput[3]);
    return done;
}

void CPanel::OnSize(wxSizeEvent& event)
{
    // The base window lays the panel out (it has a sizer), through Layout, so
    // the bypass texts move with their grids; then all of it is repainted, so
    // no part of a moved bypass text stays behind.
    event.Skip();
    Refresh(true);
}

void CPanel::layoutBuiltPanel()
{
    m_layoutHeld = false;
    Layout();
}

// An empty filter matches every name. Without a leading ':', the test is a case-blind substring
// test, and the first " OR " or else the first " AND " splits the filter into two parts. "bass OR
// kick" matches "Kick_1.qds". In "a OR b AND c" the right part is the literal text "B AND C".
bool CPanel::matches(const wxString& text, const wxString& typed)
{
    const wxString upper = text.Upper();
    if (typed.empty())
        return true;
    if (typed[0] == ':') {
        // The expression as typed, compiled ignoring case: upper-casing it
        // would turn class names such as [:digit:] into unknown ones.
        // An invalid expression matches nothing and says nothing.
        wxLogNull quiet;
        wxRegEx expression;
        if (!expression.Compile(typed.Mid(1), wxRE_EXTENDED | wxRE_ICASE))
            return false;
        // The name has been upper-cased, but the expression was compiled with wxRE_ICASE, so case
        // still makes no difference.
        return expression.Matches(upper);
    }
    const wxString filter = typed.Upper();
    const int orAt = filter.Find(" OR ");
    if (orAt != wxNOT_FOUND)
        return upper.Contains(filter.Left(orAt)) || upper.Contains(filter.Mid(orAt + 4));
    const int andAt = filter.Find(" AND ");
    if (andAt != wxNOT_FOUND)
        return upper.Contains(filter.Left(andAt)) && upper.Contains(filter.Mid(andAt + 5));
    return upper.Contains(filter);
}

void CPanel::enumComPorts()
{
    const wxArrayString ports = serialPortNames();
    for (const wxString& port : ports)
        m_portCombo->Append(port);
}

wxString CPanel::portText() const
{
    return m_portCombo->GetValue();
}

void CPanel::showValue(wxTextCtrl* box, const wxString& text)
{
    // ChangeValue sends no text event, so redrawing a box neither starts a commit nor reruns a
    // filter. The text is recorded so the commit handlers can see whether the user changed it.
    box->ChangeValue(text);
    m_rendered[box] = text;
}

bool CPanel::showsOwnRendering(const wxTextCtrl* box) const
{
    // True only while the box still shows exactly what showValue last put there. An untouched
    // "1,50" is not parsed again on Enter or focus loss. A box never filled by showValue counts as
    // changed.
    const auto shown = m_rendered.find(box);
    return shown != m_rendered.end() && box->GetValue() == shown->second;
}

bool CPanel::confirmWarning(const wxString& text)
{
    // With confirmations off the dialog is not built at all: unshown, it
    // would change nothing.
    if (!wxGetApp().confirmDialogs)
        return true;
    CWarningDialog dialog(this, text);
    return dialog.ShowModal() == wxYES;
}

bool CPanel::confirmPower()
{
    // The power dialog is parented to the frame, not the panel, and only its Yes answer confirms.
    CPwrDialog dialog(m_frame);
    return dialog.ShowModal() == wxYES;
}

// --- Shared by both faces -----------------------------------------------------

void CPanel::layoutBypass(bool bypassed, int channels, wxTextCtrl* const* input, wxTextCtrl* const* output,
                          wxStaticText* info)
{
    // A box is enabled only when the face is not bypassed and its channel exists: with more than
    // two channels all four are enabled, otherwise only the first two. With 2 channels, the boxes
    // of channels 3 and 4 are shown but disabled.
    for (int c = 0; c < 4; ++c) {
        const bool enabled = !bypassed && (channels > 2 || c < 2);
        output[c]->Enable(enabled);
        input[c]->Enable(enabled);
        output[c]->Show(!bypassed);
        input[c]->Show(!bypassed);
    }
    // Layout places the text over the grid of a face that is bypassed.
    Layout();
    // The text is shown only after Layout has already moved it over the grid.
    if (bypassed) {
        info->Show();
        info->Raise();
    } else {
        info->Hide();
    }
}

int CPanel::fillSetupList(CSetupList* list, const CDocument& doc, const wxString& filterText,
                          const wxString& placeholder)
{
    // Rows are built only for slots below both the document's setup count and kMaxSetupSlot. The
    // filter is tested against the bare file name, not the row text, so slot numbers are never
    // matched. An unnamed slot is tested as an empty name, so a plain non-empty filter hides it.
    // The result of showRows is returned, and the live face passes it on to reselectRow.
    std::vector<CSetupList::Row> rows;
    const int count = std::min(doc.numberOfDspSetups, kMaxSetupSlot);
    for (int i = 0; i < count; ++i) {
        const wxString name = CApp::fileNameFromPath(doc.dspsetup[i].filename);
        if (matches(name, filterText))
            rows.push_back({i, CSetupList::rowText(i, name.empty() ? placeholder : name), i == doc.activedspsetup});
    }
    return list->showRows(rows);
}

// --- The document face --------------------------------------------------------

void CPanel::showDocument(bool relayout)
{
    const CDocument& draft = wxGetApp().draftDocument;
    // An activedspsetup of -1 means the DSP is bypassed. relayout forces the bypass layout even
    // when the state is unchanged.
    const bool bypassed = draft.activedspsetup == -1;
    if (bypassed != m_bypassed || relayout) {
        m_bypassed = bypassed;
        layoutBypass(bypassed, draft.numberOfChannels, m_delayInput, m_delayOutput, m_bypassInfo);
    }
    // The selection is read before the list is refilled and is restored by reselectRow once the
    // rows are rebuilt.
    const int savedRow = static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    for (int c = 0; c < draft.numberOfChannels && c < 4; ++c) {
        // Delays are shown with two decimals and the temperature with none, in the user's decimal
        // separator.
        showValue(m_delayOutput[c], formatFixed(draft.channel[c].delayDAY, 2));
        showValue(m_delayInput[c], formatFixed(draft.channel[c].delayXLR, 2));
        m_mute[c]->SetValue(draft.channel[c].muted);
    }
    showValue(m_temperature, formatFixed(draft.temperature, 0));
    fillSetupList(m_list, draft, filterTextOf(m_filter), _("[No Setup file choosen yet]"));
    // An empty draft port leaves whatever the user typed in the port box.
    if (!draft.port.empty())
        m_portCombo->ChangeValue(draft.port);
    m_list->reselectRow(savedRow);
    m_bypassButton->Enable(draft.activedspsetup != -1);
    // Any model other than 0 or 1 selects the third entry; a model of 5 shows "300 DSP Setups".
    const int model = draft.model == 0 || draft.model == 1 ? draft.model : 2;
    if (m_modelChoice->GetSelection() != model)
        m_modelChoice->SetSelection(model);
    // The label follows channel 1 alone, matching the way OnMuteClicked toggles every channel from
    // channel 1's state.
    m_muteAll->SetLabel(m_mute[0]->GetValue() ? _("Unmute all") : _("Mute all [F5]"));
}

void CPanel::updateGUIState()
{
    // Only the first selected row is judged. Its item data is the slot number the row was built
    // from, not its position in the list.
    const long first = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (first == -1) {
        m_setupLoadButton->Disable();
        m_setupEnableButton->Disable();
        m_setupResetButton->Disable();
        return;
    }
    const CDocument& draft = wxGetApp().draftDocument;
    const long slot = static_cast<long>(m_list->GetItemData(first));
    const bool filled = slot >= 0 && slot < draft.numberOfDspSetups && slot < kMaxSetupSlot
                     && !draft.dspsetup[slot].filename.empty();
    m_setupLoadButton->Enable();
    // Loading needs only a selection. Enabling needs a filled slot and exactly one selected row.
    // Resetting needs a filled first slot.
    m_setupEnableButton->Enable(filled && m_list->GetSelectedItemCount() == 1);
    m_setupResetButton->Enable(filled);
}

void CPanel::scrollToSetup(int setup)
{
    // The buttons are refreshed only when the list reports that it moved to the setup.
    if (m_list->scrollToSetup(setup))
        updateGUIState();
}

void CPanel::scrollToActiveSetups()
{
    const CApp& app = wxGetApp();
    if (app.draftDocument.activedspsetup != -1)
        scrollToSetup(app.draftDocument.activedspsetup);
    if (app.liveDocument.activedspsetup != -1)
        scrollLiveToSetup(app.liveDocument.activedspsetup);
}

void CPanel::OnModelChanged(wxCommandEvent&)
{
    const int selection = m_modelChoice->GetSelection();
    const int model = selection == 0 || selection == 1 ? selection : 2;
    CDocument& draft = wxGetApp().draftDocument;
    // While connected, the model comes from the amplifier and the choice is disabled. An unchanged
    // model does not mark the draft modified.
    if (m_connected || model == draft.model)
        return;
    draft.modified = true;
    draft.model = model;
    // Only the count changes: file names of slots beyond the new count stay in the array but are
    // no longer listed.
    draft.numberOfDspSetups = CDocument::modelDspSetups(model);
    showDocument(false);
}

void CPanel::OnSetupLoadClicked(wxCommandEvent&)
{
    const int selected = m_list->GetSelectedItemCount();
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR;
    // With exactly one row selected, several files may be picked and fill the rows from that one
    // downward. With several rows selected, a single file is given to each of them.
    if (selected == 1)
        style |= wxFD_MULTIPLE;
    wxFileDialog dialog(this, _("Select DSP Setup file"), ".", "*.qds", "Quorvantis Setup Files *.qds|*.qds", style);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString names;
    dialog.GetFilenames(names);
    assignSetupFiles(names, dialog.GetDirectory());
}

bool CPanel::assignSetupFiles(const wxArrayString& names, const wxString& folder)
{
    std::vector<wxString> paths(names.begin(), names.end());
    // Files are sorted by name, ignoring case; the stable sort keeps names that compare equal in
    // the dialog's order.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const wxString& a, const wxString& b) { return compareFilenameIgnoringCase(a, b) < 0; });
    for (wxString& path : paths) {
        // A relative name is joined to the dialog's folder with a backslash.
        if (!wxFileName(path).IsAbsolute())
            path = folder + "\\" + path;
    }
    CDocument& draft = wxGetApp().draftDocument;
    const int setups = std::min(draft.numberOfDspSetups, kMaxSetupSlot);
    bool assigned = false;
    // Skips a row whose slot lies outside the document's setups; each assigned row gets its new
    // text right away, without a full redraw.
    auto give = [&](long row, const wxString& path) {
        const long slot = static_cast<long>(m_list->GetItemData(row));
        if (slot < 0 || slot >= setups)
            return;
        m_list->SetItemText(row, CSetupList::rowText(slot, CApp::fileNameFromPath(path)));
        draft.dspsetup[slot].filename = path;
        assigned = true;
    };
    if (!paths.empty()) {
        if (m_list->GetSelectedItemCount() == 1) {
            long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            // Files go to consecutive list rows, not slots, and stop at the list's end. With row 3
            // selected, six rows and four files, rows 3, 4 and 5 get the first three files and the
            // fourth is dropped. Under a filter, consecutive rows may be slots far apart.
            for (size_t f = 0; f < paths.size() && row < m_list->GetItemCount(); ++f, ++row)
                give(row, paths[f]);
        } else {
            for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
                 row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
                give(row, paths[0]);
        }
    }
    // The draft is marked modified only when some row actually received a file.
    if (assigned)
        draft.modified = true;
    updateGUIState();
    return assigned;
}

void CPanel::OnSetupEnableClicked(wxCommandEvent&)
{
    OnSetupEnable();
}

void CPanel::OnListActivated(wxListEvent&)
{
    OnSetupEnable();
}

void CPanel::OnSetupEnable()
{
    // Only the first selected row is activated.
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    CDocument& draft = wxGetApp().draftDocument;
    if (row == -1)
        return;
    const long slot = static_cast<long>(m_list->GetItemData(row));
    if (slot < 0 || slot >= draft.numberOfDspSetups || slot >= kMaxSetupSlot)
        return;
    if (draft.dspsetup[slot].filename.empty()) {
        showMessage(_("Please choose a setup file and upload before activating a DSP"), wxOK | wxICON_EXCLAMATION,
                    this);
        return;
    }
    // Activating the already active setup changes nothing but still redraws the face.
    if (slot != draft.activedspsetup) {
        draft.activedspsetup = static_cast<int>(slot);
        draft.modified = true;
    }
    showDocument(false);
}

void CPanel::OnSetupResetClicked(wxCommandEvent&)
{
    CDocument& draft = wxGetApp().draftDocument;
    bool cleared = false;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const long slot = static_cast<long>(m_list->GetItemData(row));
        // Empty slots are skipped, so a selection holding only empty slots leaves the draft and
        // the face untouched.
        if (slot < 0 || slot >= kMaxSetupSlot || draft.dspsetup[slot].filename.empty())
            continue;
        draft.dspsetup[slot].filename.clear();
        draft.modified = true;
        // Clearing the active setup's file leaves the draft bypassed.
        if (slot == draft.activedspsetup)
            draft.activedspsetup = -1;
        cleared = true;
    }
    if (cleared)
        showDocument(false);
}

void CPanel::OnBypass(wxCommandEvent&)
{
    if (showMessage(_("Do you want to bypass DSP Controller ?\nInput/Output delaying will be suspended."),
                    wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    CDocument& draft = wxGetApp().draftDocument;
    if (draft.activedspsetup != -1) {
        draft.activedspsetup = -1;
        draft.modified = true;
    }
    showDocument(false);
}

void CPanel::OnZeroDelays(wxCommandEvent&)
{
    if (showMessage(_("Do you really want to set all delay-values back to zero?"),
                    wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    CDocument& draft = wxGetApp().draftDocument;
    for (int c = 0; c < draft.numberOfChannels && c < 4; ++c) {
        // The draft is marked modified only when some channel held a delay that was not zero.
        if (draft.channel[c].delayXLR != 0.0 || draft.channel[c].delayDAY != 0.0)
            draft.modified = true;
        draft.channel[c].delayXLR = 0.0;
        draft.channel[c].delayDAY = 0.0;
    }
    showDocument(false);
}

void CPanel::OnListSelectionChanged(wxListEvent&)
{
    updateGUIState();
}

void CPanel::OnDelayEnter(wxCommandEvent& event)
{
    OnDelayInput(event);
}

void CPanel::OnDelayKillFocus(wxFocusEvent& event)
{
    // The edit control hides its caret in its own handling of the focus loss.
    event.Skip();
    // Focus loss commits only when acceptsFocusCommit agrees; Enter always commits through the
    // event table.
    if (acceptsFocusCommit())
        OnDelayInput(event);
}

void CPanel::OnDelayInput(wxEvent& event)
{
    const CommitScope commit(m_committing);
    // Input boxes have identifiers 10034 to 10037 and output boxes 10038 to 10041, so identifier
    // 10040 is output channel index 2, the third channel.
    const int id = event.GetId();
    if (id < ID_DOC_DELAY_INPUT1 || id > ID_DOC_DELAY_OUTPUT1 + 3)
        return;
    const bool output = id >= ID_DOC_DELAY_OUTPUT1;
    const int channel = id - (output ? ID_DOC_DELAY_OUTPUT1 : ID_DOC_DELAY_INPUT1);
    wxTextCtrl* box = output ? m_delayOutput[channel] : m_delayInput[channel];
    if (showsOwnRendering(box))
        return;
    const InputResult result = editDelay(wxGetApp().draftDocument, channel, output, box->GetValue(), this);
    // After a restored or accepted value the face is redrawn, so the box shows the stored value in
    // its two-decimal form; on any other result the typed text stays as it is.
    if (result == InputResult::Restored || result == InputResult::Accepted)
        showDocument(false);
}

void CPanel::OnTemperatureEnter(wxCommandEvent&)
{
    OnTemperatureInput();
}

void CPanel::OnTemperatureKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (acceptsFocusCommit())
        OnTemperatureInput();
}

void CPanel::OnTemperatureInput()
{
    const CommitScope commit(m_committing);
    if (showsOwnRendering(m_temperature))
        return;
    bool adopted = false;
    editTemperature(wxGetApp().draftDocument, m_temperature->GetValue(), this, &adopted);
    // The face is redrawn only when editTemperature reports that it adopted a value.
    if (adopted)
        showDocument(false);
}

void CPanel::OnFilterChanged(wxCommandEvent&)
{
    // Refilling the list under the new filter can drop the selected rows, so the buttons are
    // judged afresh.
    showDocument(false);
    updateGUIState();
}

void CPanel::OnMuteClicked(wxCommandEvent& event)
{
    CDocument& draft = wxGetApp().draftDocument;
    const int id = event.GetId();
    // A channel's check box sets only that channel. Only channel 1 redraws, because the mute-all
    // label depends on channel 1 alone.
    if (id >= ID_DOC_MUTE1 && id <= ID_DOC_MUTE1 + 3) {
        const int channel = id - ID_DOC_MUTE1;
        draft.channel[channel].muted = m_mute[channel]->GetValue();
        if (channel == 0)
            showDocument(false);
        return;
    }
    // Mute all sets every channel to the opposite of channel 1: with channel 1 muted, all channels
    // are unmuted.
    const bool mute = !draft.channel[0].muted;
    for (int c = 0; c < draft.numberOfChannels && c < 4; ++c)
        draft.channel[c].muted = mute;
    showDocument(false);
}

// --- The live face ------------------------------------------------------------

void CPanel::showLiveDocument(bool reload)
{
    const CDocument& live = wxGetApp().liveDocument;
    const bool bypassed = live.activedspsetup == -1;
    // During an upload the bypass layout is postponed and endLiveUpload repeats it. Once
    // m_liveRelayout is set, each call lays out again until setConnected or endLiveUpload clears
    // the flag and repaints.
    if ((bypassed != m_liveBypassed || m_liveRelayout) && !m_uploadRunning) {
        m_liveBypassed = bypassed;
        layoutBypass(bypassed, live.numberOfChannels, m_liveDelayInput, m_liveDelayOutput, m_liveBypassInfo);
        m_liveRelayout = true;
    }
    // Without reload only the mute-all and power labels are refreshed.
    if (reload) {
        for (int c = 0; c < live.numberOfChannels && c < 4; ++c) {
            showValue(m_liveDelayOutput[c], formatFixed(live.channel[c].delayDAY, 2));
            showValue(m_liveDelayInput[c], formatFixed(live.channel[c].delayXLR, 2));
            m_liveMute[c]->SetValue(live.channel[c].muted);
        }
        showValue(m_liveTemperature, formatFixed(live.temperature, 0));
        // Firmware below fwAcknowledge cannot report setup names, so unnamed rows say so rather
        // than calling the setup empty.
        const wxString placeholder = live.firmwareVersion < CAmpLink::fwAcknowledge
                                         ? _("[Cannot Read with this Firmware Version]")
                                         : _("[Setup is empty or unknown and cannot be used]");
        const int savedRow = fillSetupList(m_liveList, live, filterTextOf(m_liveFilter), placeholder);
        m_liveList->reselectRow(savedRow);
        m_ampname->ChangeValue(live.firmwareVersion < CAmpLink::fwAcknowledge
                                   ? _("Not supported in this Firmwareversion")
                                   : live.ampname);
        // Firmware 310 is shown as "V0310". The label is set only when the text differs.
        const wxString firmware = wxString::Format("V%04d", live.firmwareVersion);
        if (m_firmwareLabel->GetLabel() != firmware)
            m_firmwareLabel->SetLabel(firmware);
    }
    m_liveMuteAll->SetLabel(m_liveMute[0]->GetValue() ? _("Unmute All") : _("Mute All"));
    m_powerButton->SetLabel(live.powerOn ? _("Power Off") : _("Power On"));
}

void CPanel::setConnected(bool connected)
{
    // The connect button works only while disconnected.
    m_connectionButton->Enable(!connected);
    CDocument& live = wxGetApp().liveDocument;
    bool tail = false;
    // Calling again with the same state reloads the live face when connected, or resets the live
    // document once more when disconnected. The constructor relies on the changed branch to give
    // the live face its first form.
    if (connected == m_connected) {
        if (connected)
            showLiveDocument(true);
        else
            tail = true;
    } else {
        m_connected = connected;
        livePanelFuncSizer->Show(livePanelDocumentSizer, connected, true);
        m_liveRelayout = true;
        m_modelChoice->Enable(!connected);
        if (connected) {
            const int firmware = live.firmwareVersion;
            // Firmware gates the controls: the amplifier name and reset-all need fwAcknowledge,
            // and power needs 310.
            m_ampname->Enable(firmware >= CAmpLink::fwAcknowledge);
            m_resetAllButton->Enable(firmware >= CAmpLink::fwAcknowledge);
            m_powerButton->Enable(firmware >= 310);
            for (wxCheckBox* mute : m_liveMute) {
                mute->Disable();
                mute->Hide();
            }
            m_liveMuteAll->Disable();
            m_liveMuteAll->Hide();
            showLiveDocument(true);
        } else {
            m_powerButton->Disable();
            m_firmwareLabel->SetLabel(wxEmptyString);
            // The bypass text belongs to no sizer: it leaves with the delay
            // grid it stands over.  The next connection lays the grid out
            // afresh and shows it again when the amplifier is bypassed.
            m_liveBypassInfo->Hide();
            tail = true;
        }
    }
    // On every disconnect the unuploaded-setup warning is armed again for the next connection, and
    // the live document is reset.
    if (tail) {
        m_warnedUnuploaded = false;
        live.reset();
    }
    // Any relayout asked for above or by showLiveDocument is done once, here, and then everything
    // is repainted.
    if (m_liveRelayout) {
        m_liveRelayout = false;
        Layout();
        Refresh(true);
    }
}

void CPanel::updateLiveGUIState()
{
    m_liveSetupEnableButton->Enable(m_liveList->GetSelectedItemCount() == 1);
}

void CPanel::scrollLiveToSetup(int setup)
{
    if (m_liveList->scrollToSetup(setup))
        updateLiveGUIState();
}

int CPanel::liveRowBySetup(int setup)
{
    // A linear search by item data; -1 when the filter hides the setup.
    for (long row = 0; row < m_liveList->GetItemCount(); ++row) {
        if (static_cast<long>(m_liveList->GetItemData(row)) == setup)
            return static_cast<int>(row);
    }
    return -1;
}

void CPanel::liveFileUploaded(int setup, bool ensureVisible)
{
    const int row = liveRowBySetup(setup);
    if (row == -1)
        return;
    const CDocument& live = wxGetApp().liveDocument;
    // Here an unnamed setup gets the "No Setup file" text whatever the firmware, unlike the
    // firmware-dependent placeholder of showLiveDocument.
    const wxString name = setup >= 0 && setup < kMaxSetupSlot ? CApp::fileNameFromPath(live.dspsetup[setup].filename)
                                                              : wxString();
    m_liveList->SetItemText(row, CSetupList::rowText(setup, name.empty() ? _("[No Setup file choosen yet]") : name));
    m_liveList->SetItemImage(row, setup == live.activedspsetup ? 1 : 0);
    if (ensureVisible)
        m_liveList->EnsureVisible(row);
    // An upload repaints the list as it lets the window run after each chunk.
    if (!m_uploadRunning)
        m_liveList->Update();
}

void CPanel::beginLiveUpload()
{
    // Brackets an upload together with endLiveUpload; in between, showLiveDocument postpones its
    // bypass layout.
    m_uploadRunning = true;
}

void CPanel::endLiveUpload()
{
    m_uploadRunning = false;
    // This reload performs any bypass layout postponed during the upload, and the repaint follows
    // when it did.
    showLiveDocument(true);
    if (m_liveRelayout) {
        m_liveRelayout = false;
        Refresh(true);
    }
}

void CPanel::OnPortConnect(wxCommandEvent&)
{
    // Enter in the port box and the Connect button both end here; the typed port is stored in the
    // draft first, then the frame opens the connection.
    wxGetApp().draftDocument.port = m_portCombo->GetValue();
    m_frame->openConnection();
}

void CPanel::OnPortCombo(wxCommandEvent& event)
{
    // The box's own text may still be the former one while the event runs:
    // the entry picked is the event's.
    const wxString picked = event.GetString();
    // Picking a different port only closes the current connection; the new port is stored when the
    // user connects.
    if (picked != wxGetApp().draftDocument.port)
        m_frame->closeConnection();
}

void CPanel::OnLiveSetupEnableClicked(wxCommandEvent&)
{
    OnLiveSetupEnable();
}

void CPanel::OnLiveListActivated(wxListEvent&)
{
    OnLiveSetupEnable();
}

void CPanel::OnLiveSetupEnable()
{
    const long row = m_liveList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Only the first selected row counts.
    if (row < 0 || row >= kMaxSetupSlot)
        return;
    const long slot = static_cast<long>(m_liveList->GetItemData(row));
    if (slot < 0 || slot >= kMaxSetupSlot)
        return;
    CDocument& live = wxGetApp().liveDocument;
    // The warning about a setup without an upload is asked once per connection; declining it ends
    // with the reminder message.
    if (live.dspsetup[slot].filename.empty() && !m_warnedUnuploaded) {
        if (showMessage(_("You have not uploaded the Setup yet.\nActivating a DSP without prior successful upload "
                          "might be dangerous for your Hardware.\nDo you really want to continue?"),
                        wxYES_NO | wxICON_EXCLAMATION, this) != wxYES) {
            showMessage(_("Please choose a setup file and upload before activating a DSP"),
                        wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        m_warnedUnuploaded = true;
    }
    if (!confirmWarning(_("Do you want to activate this Setup?")))
        return;
    // A failed send stops here. With firmware fwCurrent or newer, the delays are read back and
    // shown once the read succeeds.
    if (!m_frame->sendDspon(static_cast<int>(slot)))
        return;
    if (live.firmwareVersion >= CAmpLink::fwCurrent && m_frame->receiveDelays(live))
        showLiveDocument(true);
}

void CPanel::OnLiveBypass(wxCommandEvent&)
{
    if (!confirmWarning(_("Do you want to bypass DSP Controller ?\nInput/Output delaying will be suspended.")))
        return;
    // Only the command is sent; the live face itself is not redrawn here.
    m_frame->sendDspon(-1);
}

void CPanel::OnLiveResetAllClicked(wxCommandEvent&)
{
    if (!confirmWarning(_("Do you want to reset all DSP setups and delay values in the Amplifier ?\n"
                          "Input/Output delaying will be suspended.")))
        return;
    // This second question goes through showMessage, so it is asked even when confirmation dialogs
    // are turned off.
    if (showMessage(_("WARNING: This will erase all data from the amplifier.\nRe-enabling Input/Output delaying "
                      "will require uploading new Setups.\n\nAre you sure you want do do this?"),
                    wxYES_NO | wxICON_EXCLAMATION, this) != wxYES)
        return;
    wxBusyCursor busy;
    CDocument& live = wxGetApp().liveDocument;
    // The steps are bypass first, then each name cleared slot by slot, stopping at the first
    // failure. A slot's file name is cleared only after its send succeeded, and the delay reset is
    // sent only when every step succeeded. The face is redrawn in any case.
    bool ok = m_frame->sendDspon(-1);
    const int count = std::min(live.numberOfDspSetups, kMaxSetupSlot);
    for (int i = 0; i < count && ok; ++i) {
        ok = m_frame->sendSetName(i, L"");
        if (ok)
            live.dspsetup[i].filename.clear();
    }
    if (ok)
        m_frame->sendDelayres();
    showLiveDocument(true);
}

void CPanel::OnLiveZeroDelays(wxCommandEvent&)
{
    if (showMessage(_("Do you really want to set all delay-values back to zero?"),
                    wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    CDocument& live = wxGetApp().liveDocument;
    // Each channel is sent input zero, then output zero, and the live document is zeroed to match
    // before one redraw.
    for (int c = 0; c < live.numberOfChannels && c < 4; ++c) {
        m_frame->sendDelay(c, false, 0.0);
        m_frame->sendDelay(c, true, 0.0);
        live.channel[c].delayXLR = 0.0;
        live.channel[c].delayDAY = 0.0;
    }
    showLiveDocument(true);
}

void CPanel::OnLiveFilterChanged(wxCommandEvent&)
{
    showLiveDocument(true);
    updateLiveGUIState();
}

void CPanel::OnLiveListSelectionChanged(wxListEvent&)
{
    updateLiveGUIState();
}

void CPanel::OnLiveDelayEnter(wxCommandEvent& event)
{
    OnLiveDelayInput(event);
}

void CPanel::OnLiveDelayKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (acceptsFocusCommit())
        OnLiveDelayInput(event);
}

void CPanel::OnLiveDelayInput(wxEvent& event)
{
    const CommitScope commit(m_committing);
    // Nothing goes to an amplifier that is not, or no longer, connected (the
    // boxes lose the focus while a disconnect hides them).
    if (!m_connected)
        return;
    const int id = event.GetId();
    // Live input boxes are 10012 to 10015 and output boxes 10016 to 10019; the channel follows as
    // on the document face.
    if (id < ID_LIVE_DELAY_INPUT1 || id > ID_LIVE_DELAY_OUTPUT1 + 3)
        return;
    const bool output = id >= ID_LIVE_DELAY_OUTPUT1;
    const int channel = id - (output ? ID_LIVE_DELAY_OUTPUT1 : ID_LIVE_DELAY_INPUT1);
    wxTextCtrl* box = output ? m_liveDelayOutput[channel] : m_liveDelayInput[channel];
    if (showsOwnRendering(box))
        return;
    CDocument& live = wxGetApp().liveDocument;
    const InputResult result = editDelay(live, channel, output, box->GetValue(), this);
    if (result == InputResult::Accepted) {
        const double metres = output ? live.channel[channel].delayDAY : live.channel[channel].delayXLR;
        m_frame->sendDelay(channel, output, metres);
        // The typed value stays whatever the amplifier answered.
        if (output)
            live.channel[channel].delayDAY = metres;
        else
            live.channel[channel].delayXLR = metres;
    }
    if (result == InputResult::Restored || result == InputResult::Accepted)
        showLiveDocument(true);
}

void CPanel::OnLiveTemperatureEnter(wxCommandEvent&)
{
    OnLiveTemperatureInput();
}

void CPanel::OnLiveTemperatureKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (acceptsFocusCommit())
        OnLiveTemperatureInput();
}

void CPanel::OnLiveTemperatureInput()
{
    const CommitScope commit(m_committing);
    if (!m_connected || showsOwnRendering(m_liveTemperature))
        return;
    CDocument& live = wxGetApp().liveDocument;
    bool adopted = false;
    // Only an accepted temperature goes on; a restored or refused one sends nothing.
    if (editTemperature(live, m_liveTemperature->GetValue(), this, &adopted) != InputResult::Accepted)
        return;
    if (adopted)
        showLiveDocument(true);
    // The heartbeat may have disconnected while a message was open.
    if (!m_connected || live.activedspsetup == -1)
        return;
    // Delays that are not zero are sent again, and firmware fwCurrent or newer also gets the
    // temperature itself.
    for (int c = 0; c < live.numberOfChannels && c < 4; ++c) {
        if (live.channel[c].delayXLR != 0.0)
            m_frame->sendDelay(c, false, live.channel[c].delayXLR);
        if (live.channel[c].delayDAY != 0.0)
            m_frame->sendDelay(c, true, live.channel[c].delayDAY);
    }
    if (live.firmwareVersion >= CAmpLink::fwCurrent)
        m_frame->sendDelayTemperature(live.temperature);
}

void CPanel::OnLiveAmpnameEnter(wxCommandEvent&)
{
    OnLiveAmpnameInput();
}

void CPanel::OnLiveAmpnameKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // Leaving the box sends the name only when it was changed; Enter sends
    // it in any case.
    if (acceptsFocusCommit() && m_ampname->GetValue() != wxGetApp().liveDocument.ampname)
        OnLiveAmpnameInput();
}

void CPanel::OnLiveAmpnameInput()
{
    const CommitScope commit(m_committing);
    CDocument& live = wxGetApp().liveDocument;
    // Ignored while disconnected or below fwAcknowledge; the live document takes the name before
    // it is sent.
    if (!m_connected || live.firmwareVersion < CAmpLink::fwAcknowledge)
        return;
    live.ampname = m_ampname->GetValue();
    m_frame->sendAmpname(live.ampname);
}

void CPanel::OnLiveMuteClicked(wxCommandEvent& event)
{
    if (!m_connected)
        return;
    CDocument& live = wxGetApp().liveDocument;
    const int id = event.GetId();
    // A channel's box sends its own state. Only channel 1 refreshes the labels, which follow it
    // alone.
    if (id >= ID_LIVE_MUTE1 && id <= ID_LIVE_MUTE1 + 3) {
        const int channel = id - ID_LIVE_MUTE1;
        m_frame->sendMute(channel, m_liveMute[channel]->GetValue());
        if (channel == 0)
            showLiveDocument(false);
        return;
    }
    // Mute all is decided from channel 1 of the live document and asks first; every existing
    // channel is then sent the same state.
    const bool mute = !live.channel[0].muted;
    const wxString question = mute ? _("Do you really want to mute all channels")
                                   : _("Do you really want to unmute all channels");
    if (showMessage(question, wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    for (int c = 0; c < live.numberOfChannels && c < 4; ++c)
        m_frame->sendMute(c, mute);
    showLiveDocument(true);
}

void CPanel::OnLivePwrClicked(wxCommandEvent&)
{
    CDocument& live = wxGetApp().liveDocument;
    // Switching off needs a Yes and switching on needs the power dialog. The resulting state is
    // sent in either case, so a declined question sends the state unchanged.
    if (live.powerOn) {
        if (showMessage(_("Do you want to switch off the Amplifier?"), wxYES_NO | wxICON_QUESTION, this) == wxYES)
            live.powerOn = false;
    } else if (confirmPower()) {
        live.powerOn = true;
    }
    m_frame->sendPwr(live.powerOn);
    showLiveDocument(false);
}
