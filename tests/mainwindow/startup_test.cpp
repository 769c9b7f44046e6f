// The start-up sequence of the application object: main window, working
// folder and last configuration from the settings, the splash, and the
// question about the confirmation dialogs; the working folder stored at exit.
#include "aboutdialog.h"
#include "frame.h"
#include "gui_test.h"
#include "temp_dir.h"

#include <wx/filefn.h>
#include <wx/filename.h>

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

private:
    wxString startFolder_;
};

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
}

TEST_F(Startup, SettingsOfTheLastRunAreRestoredBeforeTheSplash)
{
    TempDir folder;
    TempDir later;
    CDocument doc;
    doc.temperature = 31.0;
    const wxString file = folder.file("last.qcf");
    ASSERT_TRUE(doc.save(file));
    wxConfigBase::Get()->Write(kSettingWorkingDirectory, folder.path());
    wxConfigBase::Get()->Write(kSettingLastConfiguration, file);

    DialogAnswers dialogs;
    dialogs.expect(expectSplash([&] {
        EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 31.0);
        EXPECT_EQ(wxTheApp->GetTopWindow()->GetLabel(), "Quorvantis Konfigurator 1 - last.qcf");
        EXPECT_TRUE(wxFileName(wxGetCwd(), "").SameAs(wxFileName(folder.path(), "")));
    }));
    dialogs.expect(answerMessage(wxID_NO));
    EXPECT_TRUE(wxGetApp().OnInit());
    EXPECT_TRUE(wxGetApp().confirmDialogs);

    // The working folder at exit is what the next run starts in.
    wxSetWorkingDirectory(later.path());
    wxGetApp().OnExit();
    EXPECT_TRUE(wxFileName(storedSetting(kSettingWorkingDirectory), "").SameAs(wxFileName(later.path(), "")));
}

} // namespace
