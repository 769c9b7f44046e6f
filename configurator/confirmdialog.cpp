#include "confirmdialog.h"

#include "ids.h"

#include <wx/app.h>
#include <wx/intl.h>

wxBEGIN_EVENT_TABLE(CConfirmDialog, wxDialog)
    EVT_BUTTON(ID_DIALOG_YES, CConfirmDialog::OnYesClicked)
    EVT_BUTTON(ID_DIALOG_NO, CConfirmDialog::OnNoClicked)
    EVT_TIMER(wxID_ANY, CConfirmDialog::OnTimer)
    EVT_CHAR_HOOK(CConfirmDialog::OnCharHook)
wxEND_EVENT_TABLE()

CConfirmDialog::CConfirmDialog(wxWindow* parent, int yesAfterTicks)
    : wxDialog(parent, wxID_ANY, wxTheApp->GetAppName(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    , m_timer(this)
    , m_yes(nullptr)
    , m_count(0)
    , yesAfterTicks_(yesAfterTicks)
{
}

CConfirmDialog::~CConfirmDialog()
{
    m_timer.Stop();
}

void CConfirmDialog::start()
{
    m_yes = FindWindow(ID_DIALOG_YES);
    Centre(wxBOTH);
    m_timer.Start(1000, wxTIMER_CONTINUOUS);
}

void CConfirmDialog::OnYesClicked(wxCommandEvent&)
{
    // Yes counts only once the count-down has enabled it: the button's number
    // is also the dialog manager's IDCANCEL, so a command 2 need not come from
    // a click on the button.
    if (m_yes == nullptr || !m_yes->IsEnabled())
        return;
    EndModal(wxYES);
}

void CConfirmDialog::OnNoClicked(wxCommandEvent&)
{
    // The dialog's default close handling ends a modal run with the cancel
    // result and hides a dialog that is not shown modally.
    Close(false);
}

void CConfirmDialog::OnTimer(wxTimerEvent&)
{
    ++m_count;
    if (m_yes != nullptr && m_count < yesAfterTicks_) {
        m_yes->SetLabel(wxString::Format("%d", yesAfterTicks_ - m_count));
    } else if (m_yes != nullptr && m_count == yesAfterTicks_) {
        m_yes->SetLabel(_("&Yes"));
        m_yes->Enable(true);
    } else if (m_count == closeAfterTicks) {
        Close(false);
    }
}

void CConfirmDialog::OnCharHook(wxKeyEvent& event)
{
    // Escape answers No.  The toolkit maps Escape only to a Cancel or OK button,
    // and these dialogs have neither.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close(false);
        return;
    }
    event.Skip();
}
