#include "frame.h"

#include "app.h"

CFrame::CFrame()
    : wxFrame(nullptr, wxID_ANY, _("Quorvantis Konfigurator 1"), wxDefaultPosition, wxSize(900, 600))
{
    CreateStatusBar();
}

bool CFrame::load(const wxString& path)
{
    return wxGetApp().draftDocument.load(path);
}
