// The main window's side of the link: its operations reach the amplifier, and
// its 500 ms timer keeps probing the amplifier and drops the connection once
// the amplifier is gone, but never while an upload holds the link.
#include "ampsim_link.h"
#include "frame.h"
#include "panel.h"

#include <wx/evtloop.h>
#include <wx/statusbr.h>

namespace {

class FrameLinkTest : public AmpSimLinkTest
{
protected:
    void SetUp() override
    {
        AmpSimLinkTest::SetUp();
        frame = new CFrame();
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

    const size_t before = received().size();
    runEvents(1300, [] { return false; });
    EXPECT_TRUE(frame->isPortOpen());
    EXPECT_NE(received().find("HH\r", before), std::string::npos); // probes went out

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
    runEvents(1300, [] { return false; });
    EXPECT_EQ(received().size(), before);
    EXPECT_TRUE(frame->isPortOpen());
    frame->uploadBusy = false;
}

TEST_F(FrameLinkTest, SetCommandOnAClosedPortSaysSoInTheStatusBar)
{
    frame->sendMute(0, true);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Not connected to AMP");
}

} // namespace
