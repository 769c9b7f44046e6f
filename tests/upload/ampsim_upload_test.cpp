// A whole Upload and Update from the main window, over the real serial port
// to the amplifier simulator on a pseudo-terminal, in real time under Wine;
// the simulator's state file shows what the amplifier holds afterwards.
#include "ampsim_fixture.h"
#include "frame.h"
#include "panel.h"
#include "gui_test.h"
#include "fake_link.h"
#include "setupfile.h"
#include "temp_dir.h"
#include "upload_fixture.h"

#include <wx/weakref.h>

#include <memory>

namespace {

class AmpSimUploadTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        recordMessages(messages);
        frame = new CFrame();
    }
    void TearDown() override
    {
        frame->serialPort.CloseDevice();
        frame->Destroy();
        sim.reset();
        setMessageHook(MessageHook());
        wxGetApp().confirmDialogs = true;
        GuiTest::TearDown();
    }

    // A simulator with a state file of this test's own, removed first so that
    // no earlier run's setups count.
    void startSim(const std::string& switches, const std::string& stateName)
    {
        statePath = std::string(QV_WINEPREFIX_UNIX) + "/upload-" + stateName + ".state";
        DeleteFileA(("Z:" + statePath).c_str());
        sim.reset(new AmpSimFixture("--state " + statePath + " " + switches));
        ASSERT_TRUE(sim->running()) << sim->error();
        draft().port = sim->port(); // the port the upload connects to
        frame->panel->showDocument(false); // the draft's port into the port box
    }
    std::string state() const { return AmpSimFixture::readAll("Z:" + statePath); }
    std::string received() const { return AmpSimFixture::readAll(sim->windowsFile("log")); }

    // A draft of 10 slots with containers in slots 1 and 4, slot 4 active.
    void draftWithTwoSetups()
    {
        CDocument& d = draft();
        d.model = 1;
        d.numberOfDspSetups = 10;
        d.temperature = 19.0;
        d.channel[0].delayXLR = 1.0; // 280 ticks
        for (int slot : {0, 3}) {
            const wxString stem = wxString::Format("room%d", slot + 1);
            d.dspsetup[slot].filename = folder.file(stem + ".qds");
            ASSERT_TRUE(writeContainer(d.dspsetup[slot].filename, {{stem + ".prog", partText(300, true, slot)},
                                                                   {stem + ".data", partText(300, false, slot)}}));
        }
        d.activedspsetup = 3;
    }
    std::string setupLine(int slot, bool named) const
    {
        const QdsContents c = readSetupContainer(draft().dspsetup[slot].filename);
        return std::string(wxString::Format("setup %d %04x %04x %s\n", slot + 1, c.crcLower, c.crcUpper,
                                            named ? wxString::Format("room%d", slot + 1) : wxString())
                               .ToAscii());
    }

    static CDocument& draft() { return wxGetApp().draftDocument; }

    // Older firmware is greeted with a note at the connection; nothing else may show.
    void expectOnlyFirmwareNotes() const
    {
        for (const auto& m : messages)
            EXPECT_TRUE(m.text.Contains("firmware version")) << m.text;
    }

    CFrame* frame = nullptr;
    std::unique_ptr<AmpSimFixture> sim;
    std::string statePath;
    std::vector<ShownMessage> messages;
    TempDir folder;
};

TEST_F(AmpSimUploadTest, UploadFillsTheAmplifierAndUpdateThenSendsNoSetup)
{
    struct Case
    {
        int firmware;
        bool named; // the amplifier keeps setup names from firmware 250 on
    };
    for (const Case& c : {Case{310, true}, Case{249, false}}) {
        SCOPED_TRACE(c.firmware);
        messages.clear();
        frame->serialPort.CloseDevice();
        wxGetApp().liveDocument.reset();
        startSim("--model V0150 --firmware " + std::to_string(c.firmware), "fw" + std::to_string(c.firmware));
        draftWithTwoSetups();
        wxGetApp().confirmDialogs = false;

        frame->doUpload(false);

        const std::string s = state();
        EXPECT_NE(s.find("active 4\n"), std::string::npos) << s;
        EXPECT_NE(s.find("channel 1 in 280 out 0"), std::string::npos) << s;
        EXPECT_NE(s.find(setupLine(0, c.named)), std::string::npos) << s;
        EXPECT_NE(s.find(setupLine(3, c.named)), std::string::npos) << s;
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_FALSE(frame->uploadBusy);
        EXPECT_EQ(frame->serialPort.yielder, nullptr);
        EXPECT_EQ(wxGetApp().liveDocument.dspsetup[3].filename, "room4.qds");
        expectOnlyFirmwareNotes();

        // Nothing changed: Update sends the activation and the delays only.
        const size_t before = received().size();
        frame->doUpload(true);
        const std::string after = received().substr(before);
        EXPECT_EQ(after.find("dldsetup"), std::string::npos);
        EXPECT_NE(after.find("dspon004"), std::string::npos);
        expectOnlyFirmwareNotes();
        sim.reset();
    }
}

TEST_F(AmpSimUploadTest, OnlyYesToTheWarningStartsTheUpload)
{
    startSim("--model V0150 --firmware 310", "warning");
    draftWithTwoSetups();
    wxGetApp().confirmDialogs = true;
    wxString question;
    {
        DialogAnswers dialogs;
        dialogs.expect([&question](wxDialog* d) {
            question = d->FindWindow(10053)->GetLabel();
            return int(wxID_CANCEL);
        });
        frame->doUpload(false);
    }
    EXPECT_EQ(question, "Do you want to upload the configuration to the amplifier");
    EXPECT_FALSE(frame->isPortOpen());
    EXPECT_EQ(received().find(" pc> "), std::string::npos); // the simulator received nothing

    {
        DialogAnswers dialogs;
        dialogs.expect([](wxDialog*) { return int(wxYES); });
        frame->doUpload(false);
    }
    EXPECT_NE(state().find(setupLine(3, true)), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages.front().text;
}

} // namespace

namespace {

// A close that cannot be refused (the system shutting down) during an upload
// cancels it: the setup being sent is finished, no further one starts, and
// the window is destroyed only after the upload has returned, never under a
// running write.
TEST_F(AmpSimUploadTest, CloseThatCannotBeRefusedCancelsTheUploadAndWaitsForIt)
{
    startSim("--model V0150 --firmware 310", "close");
    draftWithTwoSetups();
    wxGetApp().confirmDialogs = false;

    wxWeakRef<CFrame> window(frame);
    bool closedDuringUpload = false;
    bool aliveAfterClose = false;
    // Runs at the upload's first yield, while the first setup is on its way.
    frame->CallAfter([&] {
        closedDuringUpload = frame->uploadBusy;
        frame->Close(true);
        aliveAfterClose = window && !wxTheApp->IsScheduledForDestruction(frame);
    });
    frame->doUpload(false);

    EXPECT_TRUE(closedDuringUpload);
    EXPECT_TRUE(aliveAfterClose);
    ASSERT_TRUE(window);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_FALSE(frame->uploadBusy);
    // The active setup (slot 4) went first and whole, unnamed as after any
    // cancel; slot 1 never started.
    const std::string s = state();
    EXPECT_NE(s.find(setupLine(3, false)), std::string::npos) << s;
    EXPECT_EQ(s.find(setupLine(0, false)), std::string::npos) << s;
    EXPECT_EQ(s.find(setupLine(0, true)), std::string::npos) << s;
    EXPECT_TRUE(messages.empty()) << messages.front().text;

    // The window goes at the next idle time; the fixture gets a fresh one.
    frame->serialPort.CloseDevice();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(window);
    frame = new CFrame();
}

} // namespace
