// The application object: identity and settings, the locale and message
// catalog, the draft and live documents, and the start-up sequence.
#pragma once

#include "document.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

class CContainer;
class CFrame;
class wxCHMHelpController;

// The names of the three values of the settings store (the first one is
// spelt as earlier versions stored it).
extern const wxString kSettingWorkingDirectory;   // "workingDirctory"
extern const wxString kSettingLastConfiguration;  // "lastconfiguration"
extern const wxString kSettingContainerDirectory; // "containerDirectory"

// Stores one of these values in the settings store.  A value that cannot be
// written is lost without a word (the toolkit would report it in a box of its
// own, in English, typically as the program ends).  When the store's registry
// key is gone (the product was removed while the program ran) nothing is
// written, so no removed product leaves its key behind.
void writeSetting(const wxString& name, const wxString& value);

class CApp : public wxApp
{
public:
    CApp();
    ~CApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The part of `path` after its last ':', '\' or '/'.
    static wxString fileNameFromPath(const wxString& path);

    // The full path of the setup container named `fileName` (a name or a
    // path): looked up in the index and, while the index lacks it, asked for
    // a container folder to scan.  None when the user answers No or cancels.
    const wxString* findQdsFile(const wxString& fileName);

    // The identity under which the settings are stored, set before anything
    // reads them (also by the tests, which start no main window).
    void setIdentity();
    // The folder of the running program, without a trailing separator.
    static wxString findProgramDirectory();
    // Sets up `locale` for `language` (the user's, at start-up) and the
    // runtime library's number formats with it, without the toolkit's
    // warnings, and adds the message catalog "quorvantis" from `catalogFolder`.
    static void setUpLocale(wxLocale& locale, int language, const wxString& catalogFolder);

    // The speed of sound, in metres per second, at which the delays of both
    // documents convert between metres and amplifier ticks: the one of the
    // draft's air temperature.
    double speedOfSound() const { return draftDocument.getMeters_per_second(); }

    CDocument draftDocument;
    CDocument liveDocument;
    wxString programDirectory;
    wxCHMHelpController* helpController;
    wxLocale locale;
    CContainer* setupIndex; // owned; from step 10 of the start-up to OnExit
    bool confirmDialogs;
};

wxDECLARE_APP(CApp);
