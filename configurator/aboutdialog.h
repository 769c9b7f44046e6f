// The program's picture in a modal dialog: as the splash at start-up, which
// closes itself after 2 seconds, and as the About dialog, which lays the
// version line and the link to the maker's web site over the picture.  A click
// on the picture closes either form.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

class CAboutDialog : public wxDialog
{
public:
    CAboutDialog(wxWindow* parent, bool splash);

    // "Version: 1.3.1.89 dated <build date>", through the translation lookup.
    static wxString versionLine();

private:
    void OnBitmapClicked(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);

    wxTimer m_timer;

    wxDECLARE_EVENT_TABLE();
};
