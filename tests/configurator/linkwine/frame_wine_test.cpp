// The main window's side of the link: its operations reach the amplifier, and
// its 500 ms timer keeps probing the amplifier and drops the connection once
// the amplifier is gone, but never while an upload holds the link.
#include "ampsim_link.h"
#include "frame.h"
#include "panel.h"

#include "ids.h"
#include "temp_dir.h"

#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/msw/regconf.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace {

class FrameLinkTest : public AmpSimLinkTest
{
protected:
    void SetUp() override
    {
        AmpSimLinkTest::SetUp();
        frame = new CFrame();
        // Counts the heartbeat's ticks; the frame's own handler runs after it.
        frame->Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
            ++ticks;
            event.Skip();
        });
    }
    void TearDown() override
    {
        frame->Destroy();
        runEvents(50, [] { return false; });
        AmpSimLinkTest::TearDown();
    }

    // Runs the event loop (so the timer fires) until `done` or `ms` have passed.
    template <typename Done>
    bool runEvents(int ms, Done done)
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
        while (!done()) {
            if (static_cast<int>(end - GetTickCount()) <= 0)
                return false;
            while (loop.Pending())
                loop.Dispatch();
            Sleep(10);
        }
        return true;
    }

    CFrame* frame = nullptr;
    int ticks = 0;
};

TEST_F(FrameLinkTest, HeartbeatKeepsTheLinkAndDropsItWhenTheAmplifierIsGone)
{
    start("--firmware 310 --model V0100");
    draft.port = sim->port();
    frame->panel->showDocument(false); // the draft's port into the port box
    ASSERT_TRUE(frame->openConnection());
    EXPECT_TRUE(frame->isPortOpen());
    EXPECT_TRUE(frame->receiveTimer.IsRunning());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Ready");

    // A probe goes out and is answered: the link stays.
    const size_t before = received().size();
    EXPECT_TRUE(runEvents(20000, [&] { return ticks >= 2; }));
    EXPECT_NE(received().find("HH\r", before), std::string::npos);
    EXPECT_TRUE(frame->isPortOpen());

    ASSERT_TRUE(sim->stop());
    EXPECT_TRUE(runEvents(5000, [this] { return !frame->isPortOpen(); }));
    EXPECT_FALSE(frame->receiveTimer.IsRunning());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FrameLinkTest, HeartbeatSendsNothingDuringAnUpload)
{
    start("--firmware 310 --model V0100");
    draft.port = sim->port();
    frame->panel->showDocument(false); // the draft's port into the port box
    ASSERT_TRUE(frame->openConnection());
    frame->uploadBusy = true;
    const size_t before = received().size();
    EXPECT_TRUE(runEvents(20000, [&] { return ticks >= 3; }));
    EXPECT_EQ(received().size(), before);
    EXPECT_TRUE(frame->isPortOpen());
    frame->uploadBusy = false;
}

TEST_F(FrameLinkTest, SetCommandOnAClosedPortSaysSoInTheStatusBar)
{
    frame->sendMute(0, true);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Not connected to AMP");
}

// The file commands with an amplifier connected and after it is gone: New
// takes the connected amplifier's model and setup count (and plain defaults
// without one), Print Amp follows the port, and loading a configuration for
// another port ends the connection while one for the same port keeps it.
TEST_F(FrameLinkTest, FileCommandsFollowTheConnection)
{
    // Loading stores the last configuration: into a settings key of this test.
    const wxString settings = "QuorvantisTests\\FrameLinkTest.FileCommandsFollowTheConnection";
    delete wxConfigBase::Set(new wxRegConfig(wxTheApp->GetAppName(), settings));
    TempDir temp;
    frame->Show();
    auto command = [this](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    };
    auto printAmpEnabled = [this] {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return frame->GetToolBar()->GetToolEnabled(ID_PRINT_AMP);
    };
    auto configurationFor = [&temp](const wxString& name, const wxString& port) {
        CDocument doc;
        doc.port = port;
        const wxString path = temp.file(name);
        EXPECT_TRUE(doc.save(path));
        return path;
    };

    start("--firmware 310 --model V0150");
    draft.port = sim->port();
    frame->panel->showDocument(false); // the draft's port into the port box
    EXPECT_FALSE(printAmpEnabled());
    ASSERT_TRUE(frame->openConnection());
    EXPECT_TRUE(printAmpEnabled());

    draft.model = 0;
    draft.numberOfDspSetups = 5;
    draft.ampname = "Foyer";
    draft.temperature = 27.5;
    draft.modified = false;
    command(ID_NEW);
    EXPECT_EQ(draft.model, 1);
    EXPECT_EQ(draft.numberOfDspSetups, 10);
    EXPECT_EQ(draft.port, sim->port());
    EXPECT_EQ(draft.ampname, "Foyer");
    EXPECT_DOUBLE_EQ(draft.temperature, 19.0);

    EXPECT_TRUE(frame->load(configurationFor("same.qcf", sim->port())));
    EXPECT_TRUE(frame->isPortOpen());
    EXPECT_TRUE(frame->load(configurationFor("other.qcf", "com9")));
    EXPECT_FALSE(frame->isPortOpen());
    EXPECT_FALSE(printAmpEnabled());

    draft.model = 1;
    draft.numberOfDspSetups = 10;
    draft.ampname = "Foyer";
    draft.modified = false;
    command(ID_NEW);
    EXPECT_EQ(draft.model, 0);
    EXPECT_EQ(draft.numberOfDspSetups, 5);
    EXPECT_EQ(draft.port, "com9");
    EXPECT_EQ(draft.ampname, "Foyer");
    EXPECT_TRUE(messages.empty());

    wxConfigBase::Get()->DeleteAll();
    delete wxConfigBase::Set(nullptr);
}

} // namespace
