// The main window: menus, tool bar and status bar, the file commands on the
// draft, and (with the amplifier link, the upload and the printed report) the
// owner of everything that talks to the amplifier.
#pragma once

#include "amplink.h"
#include "amplinkhost.h"
#include "linkclock.h"
#include "serport.h"

#include <wx/frame.h>
#include <wx/timer.h>

class CDocument;

class CPanel;
class CUploadDialog;
class wxHtmlEasyPrinting;

class CFrame : public wxFrame, private CAmpLinkHost
{
public:
    CFrame();
    ~CFrame() override;

    // Loads a .qcf file as the draft; false when it is not a configuration.
    // A file that is none at all leaves the draft, its file name and the
    // title as they were; one without a model resets the draft, which then
    // takes the file's name.  `quiet` (the last configuration at start-up)
    // shows no message when the file is refused.
    bool load(const wxString& path, bool quiet = false);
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

    // The amplifier link (the protocol itself lives in CAmpLink).
    bool getResponse(wxString& reply, int ms) { return link.getResponse(reply, ms); }
    bool expectResponse(const wxString& expected, int ms) { return link.expectResponse(expected, ms); }
    bool sendAndExpect(const wxString& command, const wxString& expected, int ms)
    {
        return link.sendAndExpect(command, expected, ms);
    }
    bool receiveAttached() { return link.receiveAttached(); }
    int openConnection(const wxString& port, wxBaud baud) { return link.openConnection(port, baud); }
    bool openConnection() { return link.openConnection(); }
    void closeConnection() { link.closeConnection(); }
    // The rate of the latest open attempt; the upload sizes its chunks by it.
    wxBaud connectionBaud() const { return link.connectionBaud; }

    // Read commands; the configurator passes the live document.
    bool receiveStatus(CDocument& doc) { return link.receiveStatus(doc); }
    bool receiveGetnameA(CDocument& doc) { return link.receiveGetnameA(doc); }
    bool receiveDelays(CDocument& doc) { return link.receiveDelays(doc); }
    bool receivePwr(CDocument& doc) { return link.receivePwr(doc); }
    bool receiveMutes(CDocument& doc) { return link.receiveMutes(doc); }

    // Set commands; each stores into the live document only what the
    // amplifier has confirmed.
    void sendAmpname(const wxString& name) { link.sendAmpname(name); }
    bool sendDelayres() { return link.sendDelayres(); }
    bool sendDelayTemperature(double celsius) { return link.sendDelayTemperature(celsius); }
    void sendDelay(int channel, bool output, double metres) { link.sendDelay(channel, output, metres); }
    bool sendSetName(int setup, const wchar_t* name) { return link.sendSetName(setup, name); }
    void sendPwr(bool on) { link.sendPwr(on); }
    void sendMute(int channel, bool mute) { link.sendMute(channel, mute); }
    bool sendDspon(int setup) { return link.sendDspon(setup); }
    // Upload (false) or Update (true) of the draft's setups: asks first while
    // confirmation dialogs are on, connects when needed, then runs the upload
    // in its modeless dialog with the main window disabled.
    void doUpload(bool onlyModified);

    // The link and its clock, for the upload, which talks through them.
    CAmpLink& ampLink() { return link; }
    CLinkClock& ampLinkClock() { return linkClock; }

    CPanel* panel;
    wxHtmlEasyPrinting* printing;
    bool uploadBusy;
    wxTimer receiveTimer;
    wxSerialPort serialPort;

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
    // Prints the draft (Print Draft) or the live document (Print Amp) as an
    // HTML report with page headers.
    void OnPrint(wxCommandEvent& event);
    // Hands the command to the live panel's mute handler.
    void OnLiveMuteAll(wxCommandEvent& event);
    // The heartbeat of an open connection: probes the amplifier every 500 ms
    // and disconnects silently when it no longer answers.
    void OnReceiveTimer(wxTimerEvent& event);
    void OnUpdateUIUpload(wxUpdateUIEvent& event);
    void OnUpdateUIPrint(wxUpdateUIEvent& event);

    // Lets the panel show the draft and scroll its lists to the active setups.
    void showDraft();

    // What the link needs from the window (CAmpLinkHost).
    void setStatusText(const wxString& text) override;
    void beginBusyCursor() override;
    void endBusyCursor() override;
    wxString portBoxText() override;
    void setConnected(bool connected) override;
    void showDocument(bool reload) override;
    void liveFileUploaded(int setup, bool ensureVisible) override;
    void scrollLiveToSetup(int setup) override;
    void beginLiveUpload() override;
    void endLiveUpload() override;
    void startReceiveTimer() override;
    void stopReceiveTimer() override;

    CLinkClock linkClock;
    CAmpLink link;
    // The dialog of the upload that runs, or none.
    CUploadDialog* runningUpload = nullptr;
    // A close that could not be refused came during the upload: the window
    // is destroyed once the upload has returned.
    bool closeAfterUpload = false;
    // A print runs; a close that could not be refused came meanwhile, and
    // the window is destroyed once the print has returned.
    bool printBusy = false;
    bool closeAfterPrint = false;

    wxDECLARE_EVENT_TABLE();
};
