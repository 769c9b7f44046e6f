// The main window.
#pragma once

#include <wx/frame.h>

class CFrame : public wxFrame
{
public:
    CFrame();

    // Loads a .qcf file as the draft; false when it is not a configuration.
    bool load(const wxString& path);
};
