#include "aboutdialog.h"

#include "app.h"
#include "ids.h"
#include "webaddress.h"

#include <wx/bmpbuttn.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/stattext.h>

namespace {

const wxString kPictureFile = "QuorvantisVanto_1.bmp";
const int kMinWidth = 600;
const int kMinHeight = 433;
const int kTextLineFromBottom = 38;
const int kLinkFromRight = 230;
const int kSplashMilliseconds = 2000;

const wxColour& textBackground()
{
    static const wxColour colour(45, 166, 250);
    return colour;
}

} // namespace

wxBEGIN_EVENT_TABLE(CAboutDialog, wxDialog)
    EVT_BUTTON(ID_ABOUT_PICTURE, CAboutDialog::OnBitmapClicked)
    EVT_TIMER(wxID_ANY, CAboutDialog::OnTimer)
    EVT_CHAR_HOOK(CAboutDialog::OnCharHook)
    EVT_SIZE(CAboutDialog::OnSize)
wxEND_EVENT_TABLE()

CAboutDialog::CAboutDialog(wxWindow* parent, bool splash)
    : wxDialog(parent, wxID_ANY, wxTheApp->GetAppName())
    , m_timer(this)
{
    // A missing or unreadable picture leaves the image empty (the toolkit's log
    // reports it); no bitmap is made from an empty image.
    wxImage image;
    image.LoadFile(wxGetApp().programDirectory + "\\" + kPictureFile, wxBITMAP_TYPE_ANY);
    wxBitmap bitmap;
    if (image.IsOk())
        bitmap = wxBitmap(image);

    // Without a frame of its own the button is exactly as large as its picture.
    new wxBitmapButton(this, ID_ABOUT_PICTURE, bitmap, wxPoint(0, 0), wxDefaultSize,
                       wxBORDER_NONE | wxCLIP_CHILDREN);
    Fit();
    Centre(wxBOTH);

    const wxSize client = GetClientSize();
    if (client.x < kMinWidth || client.y < kMinHeight)
        SetClientSize(612, kMinHeight);
    const int width = GetClientSize().x;
    const int y = GetClientSize().y - kTextLineFromBottom;

    if (!splash) {
        wxStaticText* version = new wxStaticText(this, wxID_ANY, versionLine(), wxPoint(20, y), wxDefaultSize, 0);
        version->SetBackgroundColour(textBackground());
        const wxString address = makerWebAddress();
        wxHyperlinkCtrl* link = new wxHyperlinkCtrl(this, wxID_ANY, address, address, wxPoint(width - kLinkFromRight, y),
                                                    wxDefaultSize, wxNO_BORDER | wxHL_ALIGN_LEFT | wxHL_CONTEXTMENU,
                                                    "hyperlink");
        link->SetBackgroundColour(textBackground());
        // Windows keeps the first child (the picture) on top of its later
        // siblings: bring the texts above it, or the picture paints over them.
        version->Raise();
        link->Raise();
    } else {
        m_timer.Start(kSplashMilliseconds);
    }
}

wxString CAboutDialog::versionLine()
{
    return wxString::Format(_("Version: %s dated %s"), _("1.3.1.89"), __DATE__);
}

void CAboutDialog::OnBitmapClicked(wxCommandEvent&)
{
    Close();
}

void CAboutDialog::OnTimer(wxTimerEvent&)
{
    Close();
}

void CAboutDialog::OnSize(wxSizeEvent&)
{
    // Every child keeps the place and size it was given: the toolkit would
    // stretch a dialog's only child (the picture, in the splash) over the
    // whole client area, and a picture smaller than the area would then be
    // drawn in its middle instead of at the top left.
}

void CAboutDialog::OnCharHook(wxKeyEvent& event)
{
    // The toolkit maps Escape to a Cancel or OK button, and this dialog has
    // neither: Escape closes it as the close box does.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}
