#include "app.h"

#include "aboutdialog.h"
#include "container.h"
#include "frame.h"
#include "messages.h"

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msw/helpchm.h>
#include <wx/msw/regconf.h>

#include <windows.h>

#include <algorithm>
#include <clocale>
#include <iterator>
#include <vector>

const wxString kSettingWorkingDirectory = "workingDirctory";
const wxString kSettingLastConfiguration = "lastconfiguration";
const wxString kSettingContainerDirectory = "containerDirectory";

namespace {
// Whether the user's key of the registry store of these names exists: below
// Software, the vendor's and then the application's name, those of the
// application object where the store has none (as the store names its key).
bool settingsKeyExists(wxString vendor, wxString application)
{
    if (vendor.empty())
        vendor = wxTheApp->GetVendorName();
    if (application.empty())
        application = wxTheApp->GetAppName();
    const wxString path = "Software\\" + (vendor.empty() ? wxString() : vendor + "\\") + application;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.wc_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
} // namespace

void writeSetting(const wxString& name, const wxString& value)
{
    // The registry store holds its key open for the whole run.  Once the key
    // is deleted under it, every write through that handle fails with "Key
    // deleted" (1018), and a store that opens its key afresh (or is made
    // afresh) creates it anew: a key that is gone takes no value.
    wxConfigBase* store = wxConfigBase::Get(false);
    if (store == nullptr) {
        // Made on first use as the registry store of the application's names.
        if (!settingsKeyExists(wxString(), wxString()))
            return;
        store = wxConfigBase::Get();
    } else if (dynamic_cast<wxRegConfig*>(store) != nullptr
               && !settingsKeyExists(store->GetVendorName(), store->GetAppName())) {
        return;
    }
    if (store == nullptr)
        return;
    wxLogNull quiet;
    store->Write(name, value);
}

CApp::CApp()
    : helpController(nullptr)
    , setupIndex(nullptr)
    , confirmDialogs(true)
{
}

CApp::~CApp() { delete setupIndex; }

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

    setUpLocale(locale, wxLANGUAGE_DEFAULT, programDirectory);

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
    // The last configuration is loaded without a word when it fails: the
    // user did not ask for it in this run.
    if (config->Read(kSettingLastConfiguration, &value))
        frame->load(value, true);

    {
        CAboutDialog splash(frame, true);
        splash.ShowModal();
    }

    setupIndex = new CContainer;
    if (config->Read(kSettingContainerDirectory, &value))
        setupIndex->scanDirectory(value);

    helpController = new wxCHMHelpController;
    helpController->Initialize(programDirectory + "\\QuorvantisVanto_1.chm");

    const int answer = showMessage(_("Do you want to supress security dialogs"),
                                   wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, frame);
    confirmDialogs = answer == wxNO;
    return true;
}

int CApp::OnExit()
{
    writeSetting(kSettingWorkingDirectory, wxGetCwd());
    delete setupIndex;
    setupIndex = nullptr;
    return wxApp::OnExit();
}

void CApp::setUpLocale(wxLocale& locale, int language, const wxString& catalogFolder)
{
    // Also sets the runtime library's locale to the user's, so every number
    // formatted or parsed from here on uses the user's decimal separator.
    // (A Unicode build converts catalog encodings by itself: there is no
    // separate flag for that any more.)  The toolkit warns in a box of its own
    // when the runtime library has no locale for the language (Wine lacks
    // several, Serbian among them); the program then still takes the user's
    // number formats from the runtime library's default and runs untranslated.
    {
        wxLogNull quiet;
        if (!locale.Init(language, wxLOCALE_LOAD_DEFAULT))
            std::setlocale(LC_ALL, "");
    }
    wxLocale::AddCatalogLookupPathPrefix(catalogFolder);
    locale.AddCatalog("quorvantis");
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

const wxString* CApp::findQdsFile(const wxString& fileName)
{
    // Only the start-up creates the index; a caller that runs before it (or
    // without it) still gets a working, empty one.
    if (setupIndex == nullptr)
        setupIndex = new CContainer;
    // Folders that would take too long to scan, compared exactly as written.
    static const wxString refused[] = {"C:\\", "C:\\Programme", "C:\\Programm Files", "C:\\WINDOWS"};
    for (;;) {
        if (const wxString* path = setupIndex->findFile(fileName))
            return path;
        const wxString question = wxString::Format(
            _("This configuration references the setup file \"%s\".\nYou will now be asked to specify the root "
              "location of your setup file container. All it's subdiretories will be scanned for .qds files"),
            elided(fileName));
        if (showMessage(question, wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, GetTopWindow()) != wxYES)
            return nullptr;
        wxDirDialog chooser(GetTopWindow(), _("Container Directory"), programDirectory);
        if (chooser.ShowModal() != wxID_OK)
            return nullptr;
        const wxString folder = chooser.GetPath();
        if (std::find(std::begin(refused), std::end(refused), folder) != std::end(refused)) {
            showMessage(_("Directory not accepted, it would take too long."), wxOK | wxICON_ERROR, GetTopWindow());
            continue;
        }
        setupIndex->scanDirectory(folder);
        writeSetting(kSettingContainerDirectory, folder);
    }
}
