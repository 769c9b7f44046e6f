// The progress dialog of the upload: two lines of text, a gauge from 0 to 100
// and a Cancel button.  A cancel request (the button or the close box) is
// only recorded; the upload looks at it when the setup being sent is done.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

class CProgressDialog : public wxDialog
{
public:
    // Builds, fits and centres the dialog over its parent; does not show it.
    CProgressDialog(wxWindow* parent, const wxString& title);

    void setProgress(int value);

    bool cancelled; // set by Cancel or the close box, never cleared
    wxButton* m_cancelButton;
    wxGauge* m_gauge;
    wxStaticText* m_firstLine;
    wxStaticText* m_secondLine;

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnCancelUpload(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
