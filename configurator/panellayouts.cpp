/*
 * Builds the two faces of the main window, the live amplifier and the draft, as trees of sizers
 * over controls that are all direct children of `parent`. Every item goes in through add(), whose
 * effectiveFlags() drops the alignment bits that a box sizer would assert on, so each call can
 * keep the flags as the layout reads them. Both faces share delayGrid(), filterRow() and
 * setupList(), and differ only in identifier bases, labels and selection style. LivePanelFunc also
 * records four of its sizers in the globals below while the tree is being built, before
 * finishLayout() hands the top sizer on.
 */
#include "panellayouts.h"

#include "ids.h"
#include "layoutfinish.h"
#include "setuplist.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Nothing in this file resets these pointers; each LivePanelFunc call overwrites all four before
// it returns, so after a call they name the face that call built.
wxSizer* livePanelFuncSizer = nullptr;
wxSizer* livePanelFirstHSizer = nullptr;
wxSizer* livePanelSizerPower = nullptr;
wxSizer* livePanelDocumentSizer = nullptr;

namespace {

// The toolkit ignores alignment along a box sizer's own direction, and any
// alignment of an item that grows; it asserts when such flags are given.
// They are dropped here, which leaves the layout exactly as it would be.
int effectiveFlags(wxSizer* sizer, int flags)
{
    // Static box sizers derive from wxBoxSizer and are filtered too; a flex grid is not a box
    // sizer, so its flags pass through unchanged.
    auto* box = dynamic_cast<wxBoxSizer*>(sizer);
    if (box == nullptr)
        return flags;
    // Left and top alignment are zero bits, so clearing these four leaves an item at the default
    // left or top position.
    const int alignment = wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL;
    // A growing item fills its cell, so no alignment can apply; for example wxGROW |
    // wxALIGN_CENTER_VERTICAL on the title row reduces to wxGROW.
    if (flags & wxEXPAND)
        return flags & ~alignment;
    // In a vertical box only horizontal alignment counts, so a lone centre-vertical bit is dropped
    // and kept only beside centre-horizontal, where the two together form wxALIGN_CENTER; the
    // power button's wxALIGN_CENTER_VERTICAL thus becomes 0.
    if (box->GetOrientation() == wxVERTICAL) {
        flags &= ~wxALIGN_BOTTOM;
        if (!(flags & wxALIGN_CENTRE_HORIZONTAL))
            flags &= ~wxALIGN_CENTRE_VERTICAL;
    } else {
        // The horizontal case mirrors it: right alignment is dropped, and so is a lone horizontal
        // centre.
        flags &= ~wxALIGN_RIGHT;
        if (!(flags & wxALIGN_CENTRE_VERTICAL))
            flags &= ~wxALIGN_CENTRE_HORIZONTAL;
    }
    return flags;
}

// Both overloads route through effectiveFlags(), so every item in this file, window or sizer, gets
// the same filtering.
void add(wxSizer* sizer, wxWindow* item, int proportion, int flags, int border)
{
    sizer->Add(item, proportion, effectiveFlags(sizer, flags), border);
}

void add(wxSizer* sizer, wxSizer* item, int proportion, int flags, int border)
{
    sizer->Add(item, proportion, effectiveFlags(sizer, flags), border);
}

wxStaticText* label(wxWindow* parent, const wxString& text, const wxSize& size = wxDefaultSize, long style = 0)
{
    // Every label shares the identifier ID_TEXT, so labels cannot be told apart by identifier.
    return new wxStaticText(parent, ID_TEXT, text, wxDefaultPosition, size, style);
}

wxStaticText* title(wxWindow* parent, const wxString& text)
{
    wxStaticText* t = label(parent, text);
    // A 15-point Swiss font, used for both face titles, "Amplifier" and "Draft".
    t->SetFont(wxFont(15, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    return t;
}

wxButton* button(wxWindow* parent, int id, const wxString& text, const wxSize& size = wxDefaultSize,
                 const wxString& tip = wxString())
{
    wxButton* b = new wxButton(parent, id, text, wxDefaultPosition, size, 0);
    // An empty tip leaves the button without a tool tip.
    if (!tip.empty())
        b->SetToolTip(tip);
    return b;
}

wxTextCtrl* textBox(wxWindow* parent, int id, const wxSize& size, long style)
{
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style);
}

wxStaticBoxSizer* boxSizer(wxWindow* parent, const wxString& text, int orientation)
{
    // The box is a sibling of the controls it frames: those controls are created with `parent`
    // too, not with the box as their parent.
    wxStaticBox* box = new wxStaticBox(parent, -1, text, wxDefaultPosition, wxDefaultSize, 0);
    return new wxStaticBoxSizer(box, orientation);
}

// The delay grid of either face: "Zero Delays" and the channel titles, the
// input and output delay boxes of channels 1 to 4, "Mute all" and the mute
// check boxes.  The toolkit raises the enter event only for boxes created
// with wxTE_PROCESS_ENTER, so every delay box takes it.
wxFlexGridSizer* delayGrid(wxWindow* parent, int zeroId, int inputId, int outputId, int muteAllId,
                           const wxString& muteAllLabel, int muteId)
{
    // Five columns with no gaps: each row is one caption cell and four channel cells, filled in
    // the order of the add calls, so the calls below must stay row by row.
    wxFlexGridSizer* grid = new wxFlexGridSizer(5, 0, 0);
    const int cell = wxALIGN_CENTER | wxALL;
    // The channel titles and tool tips are looked up whole, as the message
    // catalog holds them, not built from a numbered pattern.
    const wxString titles[4] = {_("Channel 1"), _("Channel 2"), _("Channel 3"), _("Channel 4")};
    const wxString muteTips[4] = {_("Mute Channel 1 Output"), _("Mute Channel 2 Output"), _("Mute Channel 3 Output"),
                                  _("Mute Channel 4 Output")};
    add(grid, button(parent, zeroId, _("Zero Delays")), 0, cell, 0);
    for (const wxString& t : titles)
        add(grid, label(parent, t), 0, cell, 10);
    const long delayStyle = wxTE_PROCESS_ENTER | wxTE_RIGHT | wxCLIP_SIBLINGS;
    // A hidden delay box keeps its place in the grid, so the text that stands
    // in for the boxes while the DSP is bypassed can cover exactly that area.
    const int boxCell = cell | wxRESERVE_SPACE_EVEN_IF_HIDDEN;
    add(grid, label(parent, _("Delay Input [m]")), 0, cell, 10);
    // Channel identifiers count up from the base: with ID_LIVE_DELAY_INPUT1, channel 3 gets
    // ID_LIVE_DELAY_INPUT1 + 2, so ids.h must keep the identifiers of channels 1 to 4 adjacent.
    for (int c = 0; c < 4; ++c)
        add(grid, textBox(parent, inputId + c, wxSize(80, -1), delayStyle), 0, boxCell, 5);
    add(grid, label(parent, _("Delay Output [m]")), 0, cell, 10);
    for (int c = 0; c < 4; ++c)
        add(grid, textBox(parent, outputId + c, wxSize(80, -1), delayStyle), 0, boxCell, 5);
    add(grid, button(parent, muteAllId, muteAllLabel, wxDefaultSize, _("Mute/Unmute all Output Channels")), 0, cell,
        0);
    // muteTips[c] pairs each check box with its channel's tip, with index 0 for channel 1.
    for (int c = 0; c < 4; ++c) {
        wxCheckBox* mute = new wxCheckBox(parent, muteId + c, _("Mute"), wxDefaultPosition, wxDefaultSize, 0);
        mute->SetToolTip(muteTips[c]);
        add(grid, mute, 0, cell, 0);
    }
    return grid;
}

// The "Selection" caption and a face's filter box, which takes the spare width.
wxBoxSizer* filterRow(wxWindow* parent, int id, int boxFlags)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    add(row, label(parent, _("Selection"), wxSize(60, -1)), 0, wxALIGN_CENTER | wxALL, 5);
    // The box has proportion 1 and a 400-pixel minimum width. The caller's flags decide its
    // height: with wxGROW it fills the height of the row, and with wxALIGN_CENTER it keeps its own
    // height and is centred.
    add(row, textBox(parent, id, wxSize(400, -1), 0), 1, boxFlags, 0);
    return row;
}

CSetupList* setupList(wxWindow* parent, int id, long selection)
{
    // The list is 470 by 140 pixels, in report view without a header. `selection` adds
    // wxLC_SINGLE_SEL for the live list and nothing for the draft list, so the draft list allows
    // several selections.
    return new CSetupList(parent, id, wxDefaultPosition, wxSize(470, 140),
                          wxLC_REPORT | wxLC_NO_HEADER | selection | wxSUNKEN_BORDER);
}

} // namespace

wxSizer* LivePanelFunc(wxWindow* parent, bool fit, bool setSizer)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    livePanelFuncSizer = top;

    wxBoxSizer* titleRow = new wxBoxSizer(wxHORIZONTAL);
    // An empty 50-pixel label with proportion 1 balances the firmware text on the right, which has
    // the same width and proportion, so the title stays centred.
    add(titleRow, label(parent, wxEmptyString, wxSize(50, -1)), 1, wxALIGN_CENTER | wxALL, 5);
    add(titleRow, title(parent, _("Amplifier")), 0, wxALIGN_CENTER | wxALL, 5);
    // Created empty, right-aligned within its 50 pixels.
    add(titleRow, new wxStaticText(parent, ID_LIVE_FIRMWARE, wxEmptyString, wxDefaultPosition, wxSize(50, -1),
                                   wxALIGN_RIGHT),
        1, wxALIGN_CENTER | wxALL, 5);
    add(top, titleRow, 0, wxGROW | wxALIGN_CENTER_VERTICAL, 5);

    wxBoxSizer* connection = new wxBoxSizer(wxHORIZONTAL);
    livePanelFirstHSizer = connection;
    wxStaticBoxSizer* portBox = boxSizer(parent, _("Serial Port"), wxHORIZONTAL);
    // Enter in the port box connects: it asks for the enter event.
    wxComboBox* port = new wxComboBox(parent, ID_LIVE_PORT, wxEmptyString, wxDefaultPosition, wxSize(100, -1), 0,
                                      nullptr, wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER);
    port->SetToolTip(_("Choose serial port where AMP is connected"));
    // The port box takes proportion 1, so the spare width of the row goes to it and not to the
    // Connect button.
    add(portBox, port, 1, wxALIGN_CENTER, 5);
    add(portBox, button(parent, ID_LIVE_CONNECT, _("Connect")), 0, wxALIGN_CENTER, 0);
    add(connection, portBox, 1, wxGROW | wxALL, 5);
    wxStaticBoxSizer* powerBox = boxSizer(parent, _("Power supply"), wxVERTICAL);
    livePanelSizerPower = powerBox;
    wxButton* power = button(parent, ID_LIVE_POWER, _("Power On"), wxSize(160, -1));
    // The power button starts disabled; nothing in this file enables it.
    power->Disable();
    add(powerBox, power, 0, wxALIGN_CENTER_VERTICAL, 5);
    // wxGROW makes effectiveFlags() drop the centring flag, so the power box fills the height of
    // the row like its neighbours.
    add(connection, powerBox, 0, wxGROW | wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxStaticBoxSizer* temperatureBox = boxSizer(parent, _("Air temperature [C]"), wxVERTICAL);
    add(temperatureBox, textBox(parent, ID_LIVE_TEMPERATURE, wxSize(100, -1), wxTE_PROCESS_ENTER | wxTE_RIGHT), 0,
        wxALIGN_CENTER, 5);
    add(connection, temperatureBox, 0, wxGROW | wxALL, 5);
    add(top, connection, 0, wxGROW | wxALL, 5);

    wxBoxSizer* amplifier = new wxBoxSizer(wxVERTICAL);
    livePanelDocumentSizer = amplifier;
    add(amplifier,
        delayGrid(parent, ID_LIVE_ZERO_DELAYS, ID_LIVE_DELAY_INPUT1, ID_LIVE_DELAY_OUTPUT1, ID_LIVE_MUTE_ALL,
                  _("Mute all [F5]"), ID_LIVE_MUTE1),
        0, wxALIGN_CENTER | wxALL, 5);

    wxStaticBoxSizer* setups = boxSizer(parent, _("DSP Setup Active"), wxVERTICAL);
    add(setups, filterRow(parent, ID_LIVE_FILTER, wxALIGN_CENTER | wxALL), 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL,
        5);
    wxBoxSizer* enableRow = new wxBoxSizer(wxHORIZONTAL);
    // An empty label 200 pixels wide with a 5-pixel border takes 210 pixels. That is the same
    // width as the Reset all button with its left and right borders, so the enable button lines up
    // above Bypass DSP.
    add(enableRow, label(parent, wxEmptyString, wxSize(200, -1)), 0, wxALIGN_CENTER | wxALL, 5);
    wxButton* enable = button(parent, ID_LIVE_ENABLE_SETUP, _("Enable DSP Memory"), wxSize(200, -1),
                              _("Enable the DSP Setup selected in the list"));
    enable->Disable();
    add(enableRow, enable, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    add(setups, enableRow, 0, wxALIGN_CENTER | wxBOTTOM, 0);
    wxBoxSizer* resetRow = new wxBoxSizer(wxHORIZONTAL);
    add(resetRow,
        button(parent, ID_LIVE_RESET_ALL, _("Reset all"), wxSize(200, -1),
               _("Delete all Configurations in the Amplifier")),
        0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
    add(resetRow,
        button(parent, ID_LIVE_BYPASS, _("Bypass DSP"), wxSize(200, -1),
               _("Bypass the DSP and disable all DSP Setups")),
        0, wxGROW | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    add(setups, resetRow, 0, wxALIGN_CENTER, 5);
    // The list has proportion 1 in the setups box. The setups box has proportion 1 in the
    // amplifier sizer, which in turn has proportion 1 in the top sizer, so any extra height of the
    // panel ends up in the list.
    add(setups, setupList(parent, ID_LIVE_SETUPS, wxLC_SINGLE_SEL), 1,
        wxGROW | wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    add(amplifier, setups, 1, wxGROW | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    wxStaticBoxSizer* nameBox = boxSizer(parent, _("Amplifier Name"), wxHORIZONTAL);
    // Enter in the name box sends the name: it asks for the enter event.
    add(nameBox, textBox(parent, ID_LIVE_AMPNAME, wxSize(470, -1), wxTE_PROCESS_ENTER), 1,
        wxGROW | wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    add(amplifier, nameBox, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    add(top, amplifier, 1, wxGROW | wxALL, 0);

    // Returns whatever finishLayout() returns; by this point all four globals have been set.
    return finishLayout(parent, top, fit, setSizer);
}

wxSizer* DocumentPanelFunc(wxWindow* parent, bool fit, bool setSizer)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    add(top, title(parent, _("Draft")), 0, wxALIGN_CENTER | wxALL, 5);

    wxBoxSizer* settings = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* temperature = new wxBoxSizer(wxVERTICAL);
    add(temperature, label(parent, _("Air temperature [C]")), 0, wxALIGN_CENTER | wxALL, 5);
    add(temperature, textBox(parent, ID_DOC_TEMPERATURE, wxSize(80, -1), wxTE_PROCESS_ENTER | wxTE_RIGHT), 0,
        wxALIGN_CENTER | wxBOTTOM, 0);
    add(settings, temperature, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    // An empty label 50 pixels tall with a 5-pixel border keeps the settings row at least 60
    // pixels high and spaces the two columns apart.
    add(settings, label(parent, wxEmptyString, wxSize(-1, 50)), 0, wxALIGN_CENTER | wxALL, 5);
    wxBoxSizer* model = new wxBoxSizer(wxVERTICAL);
    add(model, label(parent, _("Amplifier DSP Memory Capacity")), 0, wxALIGN_CENTER | wxALL, 5);
    // Created with no items and disabled; nothing in this file fills or enables it.
    wxChoice* choice = new wxChoice(parent, ID_DOC_MODEL, wxDefaultPosition, wxSize(250, -1), 0, nullptr, 0);
    choice->Disable();
    add(model, choice, 0, wxALIGN_CENTER | wxBOTTOM, 5);
    add(settings, model, 0, wxALIGN_CENTER, 5);
    add(top, settings, 0, wxALIGN_CENTER | wxALL, 5);

    wxBoxSizer* draft = new wxBoxSizer(wxVERTICAL);
    add(draft,
        delayGrid(parent, ID_DOC_ZERO_DELAYS, ID_DOC_DELAY_INPUT1, ID_DOC_DELAY_OUTPUT1, ID_DOC_MUTE_ALL,
                  _("Mute all"), ID_DOC_MUTE1),
        0, wxALIGN_CENTER | wxALL, 5);

    wxStaticBoxSizer* setups = boxSizer(parent, _("DSP Setup Selection"), wxVERTICAL);
    // Unlike the live face, this passes wxGROW, so the draft's filter box fills the height of its
    // row.
    add(setups, filterRow(parent, ID_DOC_FILTER, wxGROW | wxALIGN_CENTER_HORIZONTAL | wxALL), 0,
        wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxBoxSizer* chooseRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* choose = button(parent, ID_DOC_CHOOSE_SETUP, _("Choose Setup File"), wxSize(200, -1),
                              _("Choose a DSP Setup for for the DSP Setup selected in the list"));
    choose->Disable();
    add(chooseRow, choose, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    wxButton* enable = button(parent, ID_DOC_ENABLE_SETUP, _("Enable DSP Setup"), wxSize(200, -1),
                              _("Enable the DSP Setup selected in the list"));
    enable->Disable();
    add(chooseRow, enable, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    add(setups, chooseRow, 0, wxALIGN_CENTER | wxBOTTOM, 0);
    wxBoxSizer* resetRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* reset = button(parent, ID_DOC_RESET_SETUP, _("Reset Setup"), wxSize(200, -1),
                             _("Reset the DSP Setup selected in the list, so no file needs to be uploaded"));
    reset->Disable();
    add(resetRow, reset, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    add(resetRow,
        button(parent, ID_DOC_BYPASS, _("Bypass DSP"), wxSize(200, -1),
               _("Bypass the DSP and disable all DSP Setups")),
        0, wxGROW | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    add(setups, resetRow, 0, wxALIGN_CENTER, 5);
    // Without wxLC_SINGLE_SEL this list allows several rows to be selected. wxFIXED_MINSIZE makes
    // the list's minimum its initial 470 by 140 rather than its best size.
    add(setups, setupList(parent, ID_DOC_SETUPS, 0), 1,
        wxGROW | wxFIXED_MINSIZE | wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    add(draft, setups, 1, wxGROW | wxFIXED_MINSIZE | wxALIGN_CENTER_VERTICAL | wxALL, 0);
    add(top, draft, 1, wxGROW | wxFIXED_MINSIZE | wxALL, 5);

    return finishLayout(parent, top, fit, setSizer);
}
