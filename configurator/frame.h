// The main window: menus, tool bar and status bar, the file commands on the
// draft, and (with the amplifier link, the upload and the printed report) the
// owner of everything that talks to the amplifier.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

class CPanel;
class wxHtmlEasyPrinting;

class CFrame : public wxFrame
{
public:
    CFrame();
    ~CFrame() override;

    // Loads a .qcf file as the draft; false when it is not a configuration.
    bool load(const wxString& path);
    // Store the draft; false when the user cancelled or the file could not be
    // written (the draft then stays modified).
    bool save();
    bool saveAs();
    // Asks before a modified draft is discarded; true when the caller may go on.
    bool confirmClear();
    // Remembers `path` as the last configuration and shows it in the title.
    void setDocumentFilename(const wxString& path);
    // Looks for the setup containers of the draft; false when one stays missing.
    bool verifyDocumentFilenames();

    // Whether the amplifier's serial port is open.
    bool isPortOpen() const;

    // Amplifier link: completed by the link work.
    void closeConnection();
    // Upload of the draft's setups: completed by the upload work.
    void doUpload(bool onlyModified);

    CPanel* panel;
    wxHtmlEasyPrinting* printing;
    bool uploadBusy;
    wxTimer receiveTimer;

private:
    void OnClose(wxCloseEvent& event);
    void OnNewCommand(wxCommandEvent& event);
    void OnNew();
    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnUpload(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // The printed report of the draft or the amplifier: completed by the report work.
    void OnPrint(wxCommandEvent& event);
    // Hands the command to the live panel's mute handler: completed by the panel work.
    void OnLiveMuteAll(wxCommandEvent& event);
    // The heartbeat of an open connection: completed by the link work.
    void OnReceiveTimer(wxTimerEvent& event);
    void OnUpdateUIUpload(wxUpdateUIEvent& event);
    void OnUpdateUIPrint(wxUpdateUIEvent& event);

    // Lets the panel show the draft and scroll its lists to the active setups:
    // completed by the panel work.
    void showDraft();

    wxDECLARE_EVENT_TABLE();
};
