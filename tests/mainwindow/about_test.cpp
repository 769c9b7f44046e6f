// The About dialog and the splash: the picture from the program folder, the
// geometry of the text line over it, and the ways either form ends.
#include "aboutdialog.h"

#include "gui_test.h"
#include "ids.h"
#include "temp_dir.h"
#include "webaddress.h"

#include <wx/bmpbuttn.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/regex.h>
#include <wx/stattext.h>

#include <functional>

#include <windows.h>

namespace {

class AboutTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Registers the BMP handler only when it is missing, because writePicture saves BMP files
        // and adding a second handler of the same type would only duplicate it.
        if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr)
            wxImage::AddHandler(new wxBMPHandler);
        // Points the program folder at the test's temporary folder, so the dialog finds the
        // picture written there; the former value is kept for TearDown.
        formerProgramDirectory_ = wxGetApp().programDirectory;
        wxGetApp().programDirectory = folder.path();
    }
    void TearDown() override
    {
        // Restores the program folder before the base class tears down, so later tests see the
        // real one.
        wxGetApp().programDirectory = formerProgramDirectory_;
        GuiTest::TearDown();
    }

    // The program's picture in the (test's) program folder.
    void writePicture(int width, int height)
    {
        // Fills the whole image with one colour; its size is what the layout under test derives
        // its geometry from.
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 200, 40, 40);
        // ASSERT_TRUE here leaves only this helper on failure, not the calling test, so a failed
        // save shows as later failures.
        ASSERT_TRUE(image.SaveFile(folder.file("QuorvantisVanto_1.bmp"), wxBITMAP_TYPE_BMP));
    }

    static wxStaticText* versionText(wxDialog& dialog)
    {
        // Returns the first static text child, or null when there is none, which the splash test
        // relies on.
        for (wxWindow* child : dialog.GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                return text;
        return nullptr;
    }

    // Shows the dialog for real; `during` runs once its modal loop is going.
    static void runModal(CAboutDialog& dialog, std::function<void(wxDialog*)> during)
    {
        runModalGuarded(dialog, during);
    }

    // Holds the picture for the dialog while the fixture lives.
    TempDir folder;

private:
    wxString formerProgramDirectory_;
};

TEST_F(AboutTest, TextLineLiesOverTheLowerEdgeOfThePicture)
{
    struct Case { int width, height; wxSize client; int lineY; };
    // The text line sits 38 pixels above the lower edge: 600 - 38 = 562 and 433 - 38 = 395; a
    // 500x400 picture is below the minimum, so the client stays 612x433 and the line follows that
    // height, 395.
    const Case kCases[] = {
        {800, 600, wxSize(800, 600), 562},
        {600, 433, wxSize(600, 433), 395},
        {500, 400, wxSize(612, 433), 395},  // too small: the minimum area
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString::Format("%dx%d", c.width, c.height).ToStdString());
        writePicture(c.width, c.height);
        CAboutDialog dialog(nullptr, false);
        EXPECT_EQ(dialog.GetClientSize(), c.client);
        wxWindow* picture = dialog.FindWindow(ID_ABOUT_PICTURE);
        ASSERT_NE(dynamic_cast<wxBitmapButton*>(picture), nullptr);
        // The picture at its own size at the top left, also when the client
        // area is larger.
        EXPECT_EQ(picture->GetRect(), wxRect(0, 0, c.width, c.height));

        wxStaticText* version = versionText(dialog);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->GetPosition(), wxPoint(20, c.lineY));
        EXPECT_EQ(version->GetBackgroundColour(), wxColour(45, 166, 250));
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow("hyperlink"));
        ASSERT_NE(link, nullptr);
        // The link's left edge is the client width less 230, for example 800 - 230 = 570.
        EXPECT_EQ(link->GetPosition(), wxPoint(c.client.x - 230, c.lineY));
        EXPECT_EQ(link->GetURL(), link->GetLabel());
        EXPECT_EQ(link->GetURL(), makerWebAddress());
        // Laid over the picture: both texts come before it in the window
        // order, which runs from the top.
        int order = 0, pictureOrder = 0, versionOrder = 0, linkOrder = 0;
        // Walks the child windows in Win32 z-order from the topmost down, counting from 1, so a
        // smaller number lies above the picture.
        for (HWND w = GetWindow(static_cast<HWND>(dialog.GetHWND()), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            ++order;
            if (w == picture->GetHWND()) pictureOrder = order;
            if (w == version->GetHWND()) versionOrder = order;
            if (w == link->GetHWND()) linkOrder = order;
        }
        EXPECT_LT(versionOrder, pictureOrder);
        EXPECT_LT(linkOrder, pictureOrder);
    }
}

TEST_F(AboutTest, VersionLineNamesVersionAndBuildDate)
{
    const wxString line = CAboutDialog::versionLine();
    // The date part takes a month abbreviation, a day whose first character is a space or 1 to 3,
    // and a four-digit year.
    wxRegEx form("^Version: 1\\.3\\.1\\.89 dated (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}$",
                 wxRE_EXTENDED);
    EXPECT_TRUE(form.Matches(line)) << line;
}

TEST_F(AboutTest, MakerWebAddressIsASettingButOnlyAWebAddress)
{
    const wxString ours = makerWebAddress();
    EXPECT_TRUE(ours.StartsWith("https://")) << ours;
    struct Case { const char* stored; const char* shown; };
    const Case kCases[] = {
        {"https://amps.example.org/support", "https://amps.example.org/support"},
        {"HTTP://amps.example.org", "HTTP://amps.example.org"},
        {"C:\\Windows\\system32\\calc.exe", nullptr},
        {"file:///C:/secret.txt", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Each stored value replaces the last; an http or https address shows as stored, in any
        // letter case, while a path or file URL falls back to the built-in address.
        wxConfigBase::Get()->Write("makerWebAddress", c.stored);
        EXPECT_EQ(makerWebAddress(), c.shown != nullptr ? wxString(c.shown) : ours);
    }
}

TEST_F(AboutTest, MissingPictureGivesTheMinimumAreaWithoutAFault)
{
    CAboutDialog dialog(nullptr, false);
    // With no picture file the dialog still opens at the minimum area and places the line as for a
    // 433-pixel height.
    EXPECT_EQ(dialog.GetClientSize(), wxSize(612, 433));
    ASSERT_NE(versionText(dialog), nullptr);
    EXPECT_EQ(versionText(dialog)->GetPosition(), wxPoint(20, 395));
}

// In the splash the picture is the dialog's only child, which the toolkit
// would stretch over the client area at every size event.
TEST_F(AboutTest, SmallPictureStaysAtTheTopLeftOfTheSplash)
{
    writePicture(500, 400);
    CAboutDialog splash(nullptr, true);
    EXPECT_EQ(splash.GetClientSize(), wxSize(612, 433));
    wxWindow* picture = splash.FindWindow(ID_ABOUT_PICTURE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetRect(), wxRect(0, 0, 500, 400));
    // A size event repeats the layout, which must not stretch the picture over the larger client
    // area.
    splash.SendSizeEvent();
    EXPECT_EQ(picture->GetRect(), wxRect(0, 0, 500, 400));
}

TEST_F(AboutTest, SplashHasNoTextAndClosesItself)
{
    writePicture(600, 433);
    CAboutDialog splash(nullptr, true);
    EXPECT_EQ(versionText(splash), nullptr);
    EXPECT_EQ(splash.FindWindow("hyperlink"), nullptr);
    // With no action, the modal loop must end by the splash's own doing.
    runModal(splash, nullptr);
}

TEST_F(AboutTest, ClickEscapeAndCloseBoxEndTheAboutForm)
{
    writePicture(600, 433);
    struct Case { const char* what; std::function<void(wxDialog*)> act; };
    const Case kCases[] = {
        {"click on the picture", [](wxDialog* d) {
             wxWindow* picture = d->FindWindow(ID_ABOUT_PICTURE);
             // A button event carrying the picture as its object stands in for a real click.
             wxCommandEvent click(wxEVT_BUTTON, ID_ABOUT_PICTURE);
             click.SetEventObject(picture);
             picture->GetEventHandler()->ProcessEvent(click);
         }},
        {"Escape", [](wxDialog* d) {
             // A char hook event reaches the dialog before its children, as a real Escape key
             // would.
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             d->GetEventHandler()->ProcessEvent(key);
         }},
        {"close box", [](wxDialog* d) { d->Close(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case, since each action ends the one before.
        CAboutDialog dialog(nullptr, false);
        runModal(dialog, c.act);
    }
}

} // namespace

