// The start-up sequence of the application object: main window, working
// folder and last configuration from the settings, the splash, and the
// question about the confirmation dialogs; the working folder stored at exit.
#include "aboutdialog.h"
#include "container.h"
#include "file_bytes.h"
#include "frame.h"
#include "gui_test.h"
#include "log_recorder.h"
#include "messages.h"
#include "temp_dir.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

class Startup : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        startFolder_ = wxGetCwd();
        // The locale can be set up once per process, and so the start-up
        // sequence runs once per process (ctest starts one per test).
        if (wxGetApp().locale.IsOk())
            GTEST_SKIP() << "the start-up sequence already ran in this process";
    }
    void TearDown() override
    {
        if (wxWindow* top = wxTheApp->GetTopWindow())
            top->Destroy();
        wxTheApp->ProcessIdle();
        wxSetWorkingDirectory(startFolder_);
        GuiTest::TearDown();
    }

    // The splash: its own form, answered by letting it close itself.
    static DialogAnswers::Answer expectSplash(std::function<void()> check = nullptr)
    {
        return [check](wxDialog* dialog) {
            EXPECT_NE(dynamic_cast<CAboutDialog*>(dialog), nullptr);
            EXPECT_EQ(dialog->FindWindow("hyperlink"), nullptr);
            EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
            if (check)
                check();
            return int(wxID_NONE);
        };
    }

    // Runs the start-up sequence with `file` as the last configuration: it
    // is refused without a message, the draft stays as it was made, and the
    // setting is left for the user to replace by opening another file.
    void expectRefusedSilentlyAtStartUp(const wxString& file)
    {
        wxConfigBase::Get()->Write(kSettingLastConfiguration, file);
        // Every message of the run is recorded; the closing question is answered No.
        std::vector<wxString> messages;
        setMessageHook([&messages](const wxString& text, long) {
            messages.push_back(text);
            return int(wxNO);
        });
        DialogAnswers dialogs;
        dialogs.expect(expectSplash());
        EXPECT_TRUE(wxGetApp().OnInit());
        setMessageHook({});
        ASSERT_EQ(messages.size(), 1u) << messages.front();
        EXPECT_EQ(messages[0], "Do you want to supress security dialogs");
        EXPECT_TRUE(wxGetApp().draftDocument.documentFilename.empty());
        EXPECT_FALSE(wxGetApp().draftDocument.modified);
        EXPECT_EQ(wxTheApp->GetTopWindow()->GetLabel(), "Quorvantis Konfigurator 1");
        EXPECT_EQ(storedSetting(kSettingLastConfiguration), file);
    }

private:
    wxString startFolder_;
};

// Wine's runtime library has no locale for some languages (Serbian among
// them): setting one up then shows no toolkit warning, and numbers still
// follow the runtime library's default for the user.
TEST(LocaleSetUp, LanguageTheRuntimeLacksRaisesNoToolkitWarning)
{
    LogRecorder log;
    wxLocale locale;
    CApp::setUpLocale(locale, wxLANGUAGE_SERBIAN, wxGetApp().programDirectory);
    EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    EXPECT_NE(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
}

TEST_F(Startup, FirstStartShowsSplashThenAsksTheQuestion)
{
    DialogAnswers dialogs;
    SeenMessage question;
    dialogs.expect(expectSplash([] {
        // The main window is up before the splash.
        auto* frame = dynamic_cast<CFrame*>(wxTheApp->GetTopWindow());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
    }));
    dialogs.expect(answerMessage(wxID_YES, &question));
    EXPECT_TRUE(wxGetApp().OnInit());

    EXPECT_EQ(question.text, "Do you want to supress security dialogs");
    EXPECT_EQ(question.caption, "Quorvantis Konfigurator 1");
    EXPECT_EQ(question.style & (wxYES_NO | wxCANCEL | wxICON_MASK | wxNO_DEFAULT), wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT);
    // Yes turns the confirmation dialogs off for this run; nothing is stored.
    EXPECT_FALSE(wxGetApp().confirmDialogs);
    EXPECT_EQ(storedSetting("confirmDialogs"), "<none>");
    // A first start leaves the draft as it was made.
    EXPECT_FALSE(wxGetApp().draftDocument.modified);
    EXPECT_TRUE(wxGetApp().draftDocument.documentFilename.empty());
    EXPECT_EQ(wxTheApp->GetTopWindow()->GetLabel(), "Quorvantis Konfigurator 1");
    // The index exists, empty; the help controller too.
    ASSERT_NE(wxGetApp().setupIndex, nullptr);
    EXPECT_EQ(wxGetApp().setupIndex->findFile("hall.qds"), nullptr);
    EXPECT_NE(wxGetApp().helpController, nullptr);
}

TEST_F(Startup, SettingsOfTheLastRunAreRestoredBeforeTheSplash)
{
    TempDir folder;
    TempDir later;
    TempDir containers;
    CDocument doc;
    doc.temperature = 31.0;
    // A container that is nowhere: start-up does not look for it, so no
    // question comes (an unexpected dialog fails the test).
    doc.dspsetup[0].filename = "C:\\nowhere\\missing.qds";
    const wxString file = folder.file("last.qcf");
    ASSERT_TRUE(doc.save(file));
    {
        wxFFile qds(containers.file("hall.qds"), "wb");
        qds.Write(wxString("x"));
    }
    wxConfigBase::Get()->Write(kSettingWorkingDirectory, folder.path());
    wxConfigBase::Get()->Write(kSettingLastConfiguration, file);
    wxConfigBase::Get()->Write(kSettingContainerDirectory, containers.path());

    DialogAnswers dialogs;
    dialogs.expect(expectSplash([&] {
        // Loaded before the splash, and before the index exists.
        EXPECT_EQ(wxGetApp().setupIndex, nullptr);
        EXPECT_EQ(wxGetApp().draftDocument.dspsetup[0].filename, "C:\\nowhere\\missing.qds");
        EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 31.0);
        EXPECT_EQ(wxTheApp->GetTopWindow()->GetLabel(), "Quorvantis Konfigurator 1 - last.qcf");
        EXPECT_TRUE(wxFileName(wxGetCwd(), "").SameAs(wxFileName(folder.path(), "")));
    }));
    dialogs.expect(answerMessage(wxID_NO));
    EXPECT_TRUE(wxGetApp().OnInit());
    EXPECT_TRUE(wxGetApp().confirmDialogs);
    EXPECT_FALSE(wxGetApp().draftDocument.modified);
    // The container folder of the last run is scanned into the index.
    ASSERT_NE(wxGetApp().setupIndex, nullptr);
    const wxString* indexed = wxGetApp().setupIndex->findFile("hall.qds");
    ASSERT_NE(indexed, nullptr);
    EXPECT_TRUE(wxFileName(*indexed).SameAs(wxFileName(containers.file("hall.qds"))));

    // The working folder at exit is what the next run starts in.
    wxSetWorkingDirectory(later.path());
    wxGetApp().OnExit();
    EXPECT_TRUE(wxFileName(storedSetting(kSettingWorkingDirectory), "").SameAs(wxFileName(later.path(), "")));
}

// A last configuration that is no configuration (here a picture) is refused
// at start-up without a message: the draft stays as it was made, and the
// setting is left for the user to replace by opening another file.
TEST_F(Startup, LastConfigurationThatIsNoConfigurationIsRefusedSilently)
{
    TempDir folder;
    const wxString picture = folder.file("last.qcf");
    {
        wxFFile file(picture, "wb");
        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        file.Write(png, sizeof png);
    }
    expectRefusedSilentlyAtStartUp(picture);
}

// Another program's settings file named as the last configuration holds
// entries and groups, but none of a configuration: it is refused at start-up
// as silently, and the draft stays as it was made.
TEST_F(Startup, LastConfigurationFromAnotherProgramIsRefusedSilently)
{
    TempDir folder;
    const wxString settings = folder.file("last.qcf");
    writeBytes(settings, "[General]\r\nWindowState=2\r\nRecent=C:\\Users\\Anna\\tour.mix\r\n"
                         "[channel0]\r\nName=Main left\r\n");
    expectRefusedSilentlyAtStartUp(settings);
}

} // namespace
