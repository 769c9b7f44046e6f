#include "progressdialog.h"

#include "dialoglayouts.h"
#include "ids.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(CProgressDialog, wxDialog)
    EVT_CLOSE(CProgressDialog::OnCloseWindow)
    EVT_BUTTON(ID_PROGRESS_CANCEL, CProgressDialog::OnCancelUpload)
wxEND_EVENT_TABLE()

CProgressDialog::CProgressDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    , cancelled(false)
{
    ProgressDialogFunc(this, true, true);
    m_cancelButton = wxDynamicCast(FindWindow(ID_PROGRESS_CANCEL), wxButton);
    m_gauge = wxDynamicCast(FindWindow(ID_PROGRESS_GAUGE), wxGauge);
    m_firstLine = wxDynamicCast(FindWindow(ID_TEXT), wxStaticText);
    m_secondLine = wxDynamicCast(FindWindow(ID_PROGRESS_LINE2), wxStaticText);
    Fit();
    Centre(wxBOTH);
}

void CProgressDialog::setProgress(int value)
{
    m_gauge->SetValue(value);
}

void CProgressDialog::OnCloseWindow(wxCloseEvent& event)
{
    cancelled = true;
    if (event.CanVeto()) {
        // The dialog stays for the whole upload; closing it only cancels.
        event.Veto();
        return;
    }
    // A close that cannot be refused: the upload still owns the dialog and
    // destroys it when the run ends, so it is only hidden here.
    Hide();
}

void CProgressDialog::OnCancelUpload(wxCommandEvent&)
{
    cancelled = true;
    m_cancelButton->Enable(false);
    m_secondLine->SetLabel(_("Will cancel after finishing current DSP Setup."));
}
