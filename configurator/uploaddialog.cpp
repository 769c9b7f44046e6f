/*
 * Builds the modeless upload dialog on the main window's link, port, yielder slot and clock and
 * the application's live and draft documents. While a write is pending, its Yield hands control to
 * the toolkit's event loop. Its showTarget relabels the dialog's two lines of text.
 */
#include "uploaddialog.h"

#include "app.h"
#include "frame.h"
#include "setupcodec.h"

#include <wx/stattext.h>

// <windows.h>, reached through the toolkit, brings back its empty Yield() macro.
#ifdef Yield
#undef Yield
#endif

wxBEGIN_EVENT_TABLE(CUploadDialog, CProgressDialog)
    EVT_TIMER(wxID_ANY, CUploadDialog::OnTimer)
wxEND_EVENT_TABLE()

CUploadDialog::CUploadDialog(CFrame* parent, unsigned int fileCount, bool onlyModified)
    : CProgressDialog(parent, wxTheApp->GetAppName() + " - Upload")
    , CSetupUpload(parent->ampLink(), parent->serialPort, &parent->serialPort.yielder, parent->ampLinkClock(),
                   wxGetApp().liveDocument, wxGetApp().draftDocument, fileCount, onlyModified)
    , m_timer(this)
{
    Show(true);
}

CUploadDialog::~CUploadDialog() = default;

void CUploadDialog::Yield()
{
    wxTheApp->Yield(false);
}

void CUploadDialog::showTarget(const wxString& firstLine, const wxString& secondLine)
{
    m_secondLine->SetLabel(secondLine);
    m_firstLine->SetLabel(firstLine);
}

void CUploadDialog::OnTimer(wxTimerEvent&)
{
}
