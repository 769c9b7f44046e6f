// The main window's client area: the draft on the left (the document face)
// and the connected amplifier on the right (the live face).  The document
// face edits the draft in memory; the live face mirrors the live document and
// carries the user's changes to the amplifier through the frame.
#pragma once

#include "setuplist.h"

#include <wx/arrstr.h>
#include <wx/scrolwin.h>

#include <map>

class CDocument;
class CFrame;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;
class wxListEvent;

class CPanel : public wxScrolledWindow
{
public:
    explicit CPanel(CFrame* frame);
    ~CPanel() override;

    // Lays out the sizers, then places the information text over each delay
    // grid that is laid out as bypassed.
    bool Layout() override;
    // Lays the panel out for the first time: the frame calls it once the
    // window has its size.  Until then the panel holds every layout back,
    // since each costs 70-100 ms under Wine and building the window asked
    // for 16 of them; the layouts depend only on the final size.
    void layoutBuiltPanel();

    // The list filter: `text` is a setup's file name, `filter` the filter box's
    // text without trailing blanks.  Empty matches everything; ":" starts a
    // regular expression; otherwise " OR " (or else " AND ") splits it once
    // into parts looked for in the name.  Case is ignored throughout.
    static bool matches(const wxString& text, const wxString& filter);

    // --- The document face ------------------------------------------------
    // Refreshes the face from the draft; `relayout` lays the delay grid out
    // again even when the bypass state has not changed.
    void showDocument(bool relayout);
    // Enables the setup buttons from the list selection.
    void updateGUIState();
    // Scrolls the list to a slot's row and selects it.
    void scrollToSetup(int setup);
    // Scrolls both lists to their active setups.
    void scrollToActiveSetups();

    // --- The live face ----------------------------------------------------
    // Refreshes the face from the live document; without `reload` only the
    // bypass layout and the mute and power labels.
    void showLiveDocument(bool reload);
    // The connected state shows the amplifier area, the disconnected one
    // hides it and resets the live document.
    void setConnected(bool connected);
    void updateLiveGUIState();
    void scrollLiveToSetup(int setup);
    // While an upload runs the live face refreshes its values only: the
    // layout of its delay grid (shown, or bypassed) waits for the end of the
    // run, which lays it out once if its shape changed and repaints it.
    void beginLiveUpload();
    // The end of the run: the live face refreshed, laid out and repainted.
    void endLiveUpload();
    // Rewrites one slot's row of the live list.
    void liveFileUploaded(int setup, bool ensureVisible);
    // The first row of the live list that shows `setup`, or -1.
    int liveRowBySetup(int setup);
    // The text of the serial port box (the port to connect to).
    wxString portText() const;

    // Gives chosen setup files (names, or absolute paths) to the selected
    // rows of the document list: with one row selected to it and the rows
    // below, one file each, in name order; with several, the first file to
    // each.  True when a slot received a file.
    bool assignSetupFiles(const wxArrayString& names, const wxString& folder);

    // The live mute handler; also reached through the frame's command 10020.
    void OnLiveMuteClicked(wxCommandEvent& event);

private:
    void enumComPorts();
    // A box that loses the focus because the window is being destroyed
    // commits nothing (no message may open then); nor does one that loses it
    // to the message box of a commit still running, which would report the
    // same text twice or send the same value again.
    bool acceptsFocusCommit() const { return !IsBeingDeleted() && !m_committing; }
    // A delay or temperature box shows a value as the panel renders it, and
    // remembers that text: a box whose text is still the panel's own
    // rendering was not edited, and committing it changes nothing (the
    // rendering is rounded, so reading it back would lose the stored value).
    void showValue(wxTextCtrl* box, const wxString& text);
    bool showsOwnRendering(const wxTextCtrl* box) const;
    // Marks a typed value's commit as running while it lives.
    class CommitScope
    {
    public:
        explicit CommitScope(bool& flag) : m_flag(flag), m_outer(flag) { m_flag = true; }
        ~CommitScope() { m_flag = m_outer; }
        CommitScope(const CommitScope&) = delete;
        CommitScope& operator=(const CommitScope&) = delete;

    private:
        bool& m_flag;
        bool m_outer;
    };
    // The confirmation before a live activation, bypass or Reset all, asked
    // only while confirmations are on; true for Yes.
    bool confirmWarning(const wxString& text);
    // The confirmation before the amplifier is switched on; true for Yes.
    bool confirmPower();
    // The bypass layout of one face's delay grid.
    void layoutBypass(bool bypassed, int channels, wxTextCtrl* const* input, wxTextCtrl* const* output,
                      wxStaticText* info);
    // Fills a setup list from a document's slots through the filter; gives
    // the first selected row before the refresh (-1 for none).
    int fillSetupList(CSetupList* list, const CDocument& doc, const wxString& filterText,
                      const wxString& placeholder);

    // Document face.
    void OnModelChanged(wxCommandEvent& event);
    void OnSetupLoadClicked(wxCommandEvent& event);
    void OnSetupEnableClicked(wxCommandEvent& event);
    void OnSetupResetClicked(wxCommandEvent& event);
    void OnBypass(wxCommandEvent& event);
    void OnZeroDelays(wxCommandEvent& event);
    void OnListSelectionChanged(wxListEvent& event);
    void OnListActivated(wxListEvent& event);
    void OnDelayEnter(wxCommandEvent& event);
    void OnDelayKillFocus(wxFocusEvent& event);
    void OnDelayInput(wxEvent& event);
    void OnTemperatureEnter(wxCommandEvent& event);
    void OnTemperatureKillFocus(wxFocusEvent& event);
    void OnTemperatureInput();
    void OnFilterChanged(wxCommandEvent& event);
    void OnMuteClicked(wxCommandEvent& event);
    void OnSetupEnable();

    // Live face.
    void OnLiveSetupEnableClicked(wxCommandEvent& event);
    void OnLiveBypass(wxCommandEvent& event);
    void OnLiveZeroDelays(wxCommandEvent& event);
    void OnLiveListSelectionChanged(wxListEvent& event);
    void OnLiveListActivated(wxListEvent& event);
    void OnPortConnect(wxCommandEvent& event);
    void OnPortCombo(wxCommandEvent& event);
    void OnLiveDelayEnter(wxCommandEvent& event);
    void OnLiveDelayKillFocus(wxFocusEvent& event);
    void OnLiveDelayInput(wxEvent& event);
    void OnLiveAmpnameEnter(wxCommandEvent& event);
    void OnLiveAmpnameKillFocus(wxFocusEvent& event);
    void OnLiveAmpnameInput();
    void OnLivePwrClicked(wxCommandEvent& event);
    void OnLiveTemperatureEnter(wxCommandEvent& event);
    void OnLiveTemperatureKillFocus(wxFocusEvent& event);
    void OnLiveTemperatureInput();
    void OnLiveFilterChanged(wxCommandEvent& event);
    void OnLiveResetAllClicked(wxCommandEvent& event);
    void OnLiveSetupEnable();

    void OnSize(wxSizeEvent& event);

public:
    // The controls, found by their fixed identifiers after the layouts ran.
    CSetupList* m_list;
    CFrame* m_frame;
    wxChoice* m_modelChoice;
    wxButton* m_setupLoadButton;
    wxButton* m_setupEnableButton;
    wxButton* m_setupResetButton;
    wxButton* m_bypassButton;
    wxComboBox* m_portCombo;
    wxButton* m_connectionButton;
    wxTextCtrl* m_delayInput[4];
    wxTextCtrl* m_delayOutput[4];
    wxCheckBox* m_mute[4];
    wxTextCtrl* m_temperature;
    wxStaticText* m_bypassInfo;
    wxButton* m_muteAll;
    wxTextCtrl* m_filter;
    bool m_bypassed;
    wxTextCtrl* m_liveDelayInput[4];
    wxTextCtrl* m_liveDelayOutput[4];
    wxCheckBox* m_liveMute[4];
    wxTextCtrl* m_liveTemperature;
    CSetupList* m_liveList;
    wxStaticText* m_liveBypassInfo;
    bool m_liveBypassed;
    bool m_connected;
    bool m_liveRelayout;
    wxButton* m_liveSetupEnableButton;
    bool m_warnedUnuploaded;
    wxTextCtrl* m_ampname;
    wxButton* m_liveMuteAll;
    wxButton* m_powerButton;
    wxTextCtrl* m_liveFilter;
    wxButton* m_resetAllButton;
    wxStaticText* m_firmwareLabel;

private:
    bool m_committing = false;
    std::map<const wxTextCtrl*, wxString> m_rendered;
    bool m_layoutHeld = true;
    bool m_uploadRunning = false;

    wxDECLARE_EVENT_TABLE();
};
