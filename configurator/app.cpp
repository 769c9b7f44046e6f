#include "app.h"

#include "aboutdialog.h"
#include "frame.h"
#include "messages.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msw/helpchm.h>

#include <windows.h>

#include <vector>

const wxString kSettingWorkingDirectory = "workingDirctory";
const wxString kSettingLastConfiguration = "lastconfiguration";
const wxString kSettingContainerDirectory = "containerDirectory";

CApp::CApp()
    : helpController(nullptr)
    , confirmDialogs(true)
{
}

CApp::~CApp() = default;

void CApp::setIdentity()
{
    // The lookup runs before any catalog is loaded, so the name is always the
    // untranslated one: it names the settings store and captions every message.
    SetAppName(_("Quorvantis Konfigurator 1"));
    SetVendorName("Quorvantis");
}

wxString CApp::findProgramDirectory()
{
    // The path can be longer than MAX_PATH: grow the buffer until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return wxString();
        if (n < buffer.size())
            return wxPathOnly(wxString(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

bool CApp::OnInit()
{
    confirmDialogs = true;
    wxImage::AddHandler(new wxBMPHandler);
    setIdentity();
    SetExitOnFrameDelete(true);
    programDirectory = findProgramDirectory();

    // Also sets the runtime library's locale to the user's, so every number
    // formatted or parsed from here on uses the user's decimal separator.
    // (A Unicode build converts catalog encodings by itself: there is no
    // separate flag for that any more.)
    locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    wxLocale::AddCatalogLookupPathPrefix(programDirectory);
    locale.AddCatalog("quorvantis");

    CFrame* frame = new CFrame();
    frame->Show(true);
    SetTopWindow(frame);

    wxConfigBase* config = wxConfigBase::Get();
    wxString value;
    if (config->Read(kSettingWorkingDirectory, &value)) {
        // A folder that no longer exists leaves the working folder as it is.
        wxLogNull quiet;
        wxSetWorkingDirectory(value);
    }
    if (config->Read(kSettingLastConfiguration, &value))
        frame->load(value);

    {
        CAboutDialog splash(frame, true);
        splash.ShowModal();
    }

    helpController = new wxCHMHelpController;
    helpController->Initialize(programDirectory + "\\QuorvantisVanto_1.chm");

    const int answer = showMessage(_("Do you want to supress security dialogs"),
                                   wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, frame);
    confirmDialogs = answer == wxNO;
    return true;
}

int CApp::OnExit()
{
    wxConfigBase::Get()->Write(kSettingWorkingDirectory, wxGetCwd());
    return wxApp::OnExit();
}

const wxString* CApp::findQdsFile(const wxString&)
{
    // Provided by the setup container index.
    return nullptr;
}

wxString CApp::fileNameFromPath(const wxString& path)
{
    wxString result;
    for (const wxUniChar c : path) {
        if (c == ':' || c == '\\' || c == '/')
            result.clear();
        else
            result += c;
    }
    return result;
}
