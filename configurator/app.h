// The application object: identity and settings, the locale and message
// catalog, the draft and live documents, and the start-up sequence.
#pragma once

#include "document.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

class CFrame;
class wxCHMHelpController;

// The names of the three values of the settings store (the first one is
// spelt as earlier versions stored it).
extern const wxString kSettingWorkingDirectory;   // "workingDirctory"
extern const wxString kSettingLastConfiguration;  // "lastconfiguration"
extern const wxString kSettingContainerDirectory; // "containerDirectory"

class CApp : public wxApp
{
public:
    CApp();
    ~CApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The part of `path` after its last ':', '\' or '/'.
    static wxString fileNameFromPath(const wxString& path);

    // The full path of the setup container named `fileName` (a bare name or a
    // path), or none.  The setup container index provides it; until then no
    // container is ever found.
    const wxString* findQdsFile(const wxString& fileName);

    // The identity under which the settings are stored, set before anything
    // reads them (also by the tests, which start no main window).
    void setIdentity();
    // The folder of the running program, without a trailing separator.
    static wxString findProgramDirectory();

    CDocument draftDocument;
    CDocument liveDocument;
    wxString programDirectory;
    wxCHMHelpController* helpController;
    wxLocale locale;
    bool confirmDialogs;
};

wxDECLARE_APP(CApp);
