#include "frame.h"

#include "aboutdialog.h"
#include "app.h"
#include "ids.h"
#include "menus.h"
#include "messages.h"
#include "report.h"
#include "uploaddialog.h"
#include "warningdialog.h"
#include "panel.h"

#include <wx/accel.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/html/htmprint.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace {

const wxString kFileFilter = "Quorvantis Configurator Files *.qcf|*.qcf";
const wxString kOfferedFile = "default.qcf";

// After a file dialog: its folder becomes the working folder.  The dialog
// does this itself with wxFD_CHANGE_DIR; done here as well so that it holds
// whichever dialog the system shows.
void enterFolderOf(const wxString& path)
{
    const wxString folder = wxPathOnly(path);
    if (!folder.empty())
        wxSetWorkingDirectory(folder);
}

} // namespace

wxBEGIN_EVENT_TABLE(CFrame, wxFrame)
    EVT_CLOSE(CFrame::OnClose)
    EVT_MENU(ID_NEW, CFrame::OnNewCommand)
    EVT_MENU(ID_OPEN, CFrame::OnOpen)
    EVT_MENU(ID_SAVE, CFrame::OnSave)
    EVT_MENU(ID_SAVE_AS, CFrame::OnSaveAs)
    EVT_MENU(ID_UPLOAD, CFrame::OnUpload)
    EVT_MENU(ID_UPDATE, CFrame::OnUpdate)
    EVT_MENU(wxID_EXIT, CFrame::OnQuit)
    EVT_MENU(wxID_ABOUT, CFrame::OnAbout)
    EVT_MENU(ID_PRINT_DRAFT, CFrame::OnPrint)
    EVT_MENU(ID_PRINT_AMP, CFrame::OnPrint)
    EVT_MENU(ID_LIVE_MUTE_ALL, CFrame::OnLiveMuteAll)
    EVT_TIMER(wxID_ANY, CFrame::OnReceiveTimer)
    EVT_UPDATE_UI(ID_UPDATE, CFrame::OnUpdateUIUpload)
    EVT_UPDATE_UI(ID_UPLOAD, CFrame::OnUpdateUIUpload)
    EVT_UPDATE_UI(ID_PRINT_AMP, CFrame::OnUpdateUIPrint)
wxEND_EVENT_TABLE()

CFrame::CFrame()
    : wxFrame(nullptr, wxID_ANY, _("Quorvantis Konfigurator 1"), wxDefaultPosition, wxSize(1024, 768))
    , panel(nullptr)
    , printing(nullptr)
    , uploadBusy(false)
    , receiveTimer(this)
    , link(serialPort, *this, linkClock, wxGetApp().liveDocument, wxGetApp().draftDocument)
{
    SetIcon(wxICON(vanto1));

    CreateStatusBar(1);
    SetStatusText(_("Ready"));

    SetMenuBar(Vanto1MenuBarFunc());
    wxToolBar* toolBar = CreateToolBar(wxTB_FLAT | wxTB_DOCKABLE | wxTB_TEXT | wxTB_HORIZONTAL);
    Vanto1ToolBarFunc(toolBar);

    panel = new CPanel(this);
    panel->showDocument(false);
    // Fitted around the panel, then 60 pixels taller, width and position kept.
    Fit();
    const wxSize fitted = GetSize();
    SetSize(fitted.x, fitted.y + 60);
    panel->layoutBuiltPanel();

    printing = new wxHtmlEasyPrinting("Printing", this);
    const int fontSizes[7] = {3, 4, 5, 6, 8, 11, 15};
    printing->SetFonts(wxEmptyString, wxEmptyString, fontSizes);
    // The right margin is a third of the toolkit's default, rounded down.
    wxPageSetupDialogData* page = printing->GetPageSetupData();
    wxPoint bottomRight = page->GetMarginBottomRight();
    bottomRight.x /= 3;
    page->SetMarginBottomRight(bottomRight);

    // The frame binds no keys of its own: the shortcuts come from the menu labels.
    SetAcceleratorTable(wxAcceleratorTable());
}

CFrame::~CFrame()
{
    delete printing;
}

bool CFrame::isPortOpen() const
{
    // IsOpen only tests the handle; the port's interface declares it non-const.
    return const_cast<wxSerialPort&>(serialPort).IsOpen();
}

void CFrame::doUpload(bool onlyModified)
{
    CApp& app = wxGetApp();
    // An active setup the amplifier does not have stops the upload before
    // anything is sent.  While disconnected the draft's number of setups is
    // that of the amplifier only once the connection has set it.
    const bool wasOpen = isPortOpen();
    if (wasOpen && !CSetupUpload::checkActiveSetup(app.draftDocument, this))
        return;
    // Built in any case: its timer runs for the whole upload, shown or not.
    CWarningDialog warning(this, _("Do you want to upload the configuration to the amplifier"));
    if (app.confirmDialogs && warning.ShowModal() != wxYES)
        return;
    if (!wasOpen && (!openConnection() || !CSetupUpload::checkActiveSetup(app.draftDocument, this)))
        return;

    CUploadDialog* dialog = new CUploadDialog(this, CSetupUpload::countSetupFiles(app.draftDocument), onlyModified);
    uploadBusy = true;
    // Only the dialog's Cancel button and close box stay within reach.
    Enable(false);
    runningUpload = dialog;
    dialog->sendSetups(*this);
    runningUpload = nullptr;
    Enable(true);
    uploadBusy = false;
    panel->updateGUIState();
    panel->updateLiveGUIState();
    delete dialog;
    if (closeAfterUpload)
        Destroy();
}

void CFrame::showDraft()
{
    panel->showDocument(false);
    panel->scrollToActiveSetups();
    Refresh();
}

bool CFrame::load(const wxString& path, bool quiet)
{
    CDocument& draft = wxGetApp().draftDocument;
    const wxString formerPort = draft.port;
    bool refused = false;
    const bool loaded = draft.load(path, &refused, quiet);
    // A file that is no configuration leaves the draft, its file name and the
    // title as they were (the load has said so).
    if (refused)
        return false;
    if (loaded && draft.port != formerPort)
        closeConnection();
    // Also after a file without a model: the reset draft takes its name, and
    // the title says where Save will write.
    setDocumentFilename(path);
    showDraft();
    return loaded;
}

void CFrame::setDocumentFilename(const wxString& path)
{
    writeSetting(kSettingLastConfiguration, path);
    SetTitle(wxString::Format("%s - %s", _("Quorvantis Konfigurator 1"), path.AfterLast('\\')));
}

bool CFrame::save()
{
    CDocument& draft = wxGetApp().draftDocument;
    if (draft.documentFilename.empty())
        return saveAs();
    // A failed write has shown its message; the draft stays modified.
    return draft.save(draft.documentFilename);
}

bool CFrame::saveAs()
{
    wxFileDialog dialog(this, _("Save Amplifier Configuration"), ".", kOfferedFile, kFileFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxString path = dialog.GetPath();
    // A name typed without an extension gets .qcf.
    if (wxFileName(path).GetExt().empty())
        path += ".qcf";
    enterFolderOf(path);
    if (!wxGetApp().draftDocument.save(path))
        return false;
    setDocumentFilename(path);
    return true;
}

bool CFrame::confirmClear()
{
    if (!wxGetApp().draftDocument.modified)
        return true;
    switch (showMessage(_("Document has been changed, do you want to save it?"),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION, this)) {
    case wxYES: return save();
    case wxNO: return true;
    default: return false;
    }
}

bool CFrame::verifyDocumentFilenames()
{
    CDocument& draft = wxGetApp().draftDocument;
    const wxString documentFolder = wxPathOnly(draft.documentFilename);
    for (int i = 0; i < draft.numberOfDspSetups; ++i) {
        wxString& filename = draft.dspsetup[i].filename;
        if (filename.empty())
            continue;
        const wxString name = CApp::fileNameFromPath(filename);
        // A container beside the .qcf file keeps its stored path: the upload
        // looks there too.
        if (wxFileExists(filename) || wxFileExists(documentFolder + "\\" + name))
            continue;
        const wxString* found = wxGetApp().findQdsFile(name);
        if (found == nullptr)
            return false;
        filename = *found;
        draft.modified = true;
    }
    return true;
}

void CFrame::OnClose(wxCloseEvent& event)
{
    // The upload runs inside this window's handlers and writes through its
    // port: the window must outlive it.  A close that can be refused is; one
    // that cannot (the system shutting down) cancels the upload, which stops
    // after the setup being sent, and the window goes when it has returned.
    if (uploadBusy) {
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        if (runningUpload != nullptr)
            runningUpload->cancelled = true;
        closeAfterUpload = true;
        return;
    }
    // The print runs inside this window's handler and through its printing
    // object, and the print dialog and the "Printing" window run loops of
    // their own that delete closed windows: the window must outlive the
    // print, in the same way.
    if (printBusy) {
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        wxPrinterBase::sm_abortIt = true;
        closeAfterPrint = true;
        return;
    }
    // A close that cannot be vetoed (the system shutting down) asks nothing.
    if (event.CanVeto() && wxGetApp().draftDocument.modified && !confirmClear()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CFrame::OnNewCommand(wxCommandEvent&)
{
    OnNew();
}

void CFrame::OnNew()
{
    if (!confirmClear())
        return;
    CApp& app = wxGetApp();
    // With an amplifier connected, the new draft keeps its model and counts.
    if (isPortOpen())
        app.draftDocument.reset(app.liveDocument);
    else
        app.draftDocument.reset();
    panel->showDocument(false);
    Refresh();
}

void CFrame::OnOpen(wxCommandEvent&)
{
    if (!confirmClear())
        return;
    wxFileDialog dialog(this, _("Select Amplifier configuration"), ".", kOfferedFile, kFileFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    enterFolderOf(path);
    // Only a loaded configuration names setup files to look for.
    if (!load(path))
        return;
    if (!verifyDocumentFilenames()) {
        showMessage(_("This configuration references setup files (.qds files) that cannot be found.\n"
                      "It will not be possible to upload the configuration to the amplifier."),
                    wxOK | wxICON_ERROR, this);
    }
}

void CFrame::OnSave(wxCommandEvent&)
{
    save();
}

void CFrame::OnSaveAs(wxCommandEvent&)
{
    saveAs();
}

void CFrame::OnUpload(wxCommandEvent&)
{
    doUpload(false);
}

void CFrame::OnUpdate(wxCommandEvent&)
{
    doUpload(true);
}

void CFrame::OnQuit(wxCommandEvent&)
{
    Close();
}

void CFrame::OnAbout(wxCommandEvent&)
{
    CAboutDialog dialog(this, false);
    dialog.ShowModal();
}

void CFrame::OnPrint(wxCommandEvent& event)
{
    // A print command that comes while the print dialog or the "Printing"
    // window runs its loop would start a second print through the same
    // printing object: the one that runs goes on alone.
    if (printBusy)
        return;
    const bool isDraft = event.GetId() == ID_PRINT_DRAFT;
    const CDocument& doc = isDraft ? wxGetApp().draftDocument : wxGetApp().liveDocument;
    // Printing shows the system's print dialog first; its outcome is not looked at.
    printing->SetHeader(reportPageHeader(doc, isDraft));
    printBusy = true;
    printing->PrintText(reportHtml(doc, isDraft, wxGetApp().speedOfSound()), wxEmptyString);
    printBusy = false;
    if (closeAfterPrint)
        Destroy();
}

void CFrame::OnLiveMuteAll(wxCommandEvent& event)
{
    panel->OnLiveMuteClicked(event);
}

void CFrame::OnReceiveTimer(wxTimerEvent&)
{
    link.heartbeat(uploadBusy);
}

void CFrame::setStatusText(const wxString& text)
{
    SetStatusText(text, 0);
}

void CFrame::beginBusyCursor()
{
    wxBeginBusyCursor();
}

void CFrame::endBusyCursor()
{
    wxEndBusyCursor();
}

wxString CFrame::portBoxText()
{
    return panel->portText();
}

void CFrame::setConnected(bool connected)
{
    panel->setConnected(connected);
}

void CFrame::showDocument(bool reload)
{
    panel->showDocument(reload);
}

void CFrame::liveFileUploaded(int setup, bool ensureVisible)
{
    panel->liveFileUploaded(setup, ensureVisible);
}

void CFrame::scrollLiveToSetup(int setup)
{
    panel->scrollLiveToSetup(setup);
}

void CFrame::beginLiveUpload()
{
    panel->beginLiveUpload();
}

void CFrame::endLiveUpload()
{
    panel->endLiveUpload();
}

void CFrame::startReceiveTimer()
{
    receiveTimer.Start(CAmpLink::heartbeatMs, wxTIMER_CONTINUOUS);
}

void CFrame::stopReceiveTimer()
{
    receiveTimer.Stop();
}

void CFrame::OnUpdateUIUpload(wxUpdateUIEvent& event)
{
    const CDocument& draft = wxGetApp().draftDocument;
    bool any = false;
    for (int i = 0; i < draft.numberOfDspSetups && !any; ++i)
        any = !draft.dspsetup[i].filename.empty();
    event.Enable(any);
}

void CFrame::OnUpdateUIPrint(wxUpdateUIEvent& event)
{
    event.Enable(isPortOpen());
}
