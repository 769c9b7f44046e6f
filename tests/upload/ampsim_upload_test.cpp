// Whole Uploads and Updates from the main window, over the real serial port
// to the amplifier simulator on a pseudo-terminal, in real time under Wine;
// the simulator's state file shows what the amplifier holds afterwards.
#include "ampsim_fixture.h"
#include "frame.h"
#include "panel.h"
#include "gui_test.h"
#include "ids.h"
#include "fake_link.h"
#include "setupfile.h"
#include "temp_dir.h"
#include "upload_fixture.h"
#include "uploaddialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The pixels of a rectangle of the screen as the X display shows it (Wine's
// screen device context reads the display), 0xRRGGBB each.
std::vector<unsigned> screenPixels(const RECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<unsigned> pixels;
    if (w <= 0 || h <= 0)
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const unsigned* p = static_cast<const unsigned*>(bits);
    for (int i = 0; i < w * h; ++i)
        pixels.push_back(p[i] & 0xFFFFFF);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The share of pixels of one colour.
double share(const std::vector<unsigned>& pixels, unsigned colour)
{
    size_t n = 0;
    for (unsigned p : pixels)
        n += p == colour;
    return pixels.empty() ? 0.0 : double(n) / pixels.size();
}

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

TEST_F(AmpSimUploadTest, AnActiveSetupTheAmplifierDoesNotHoldSendsNothing)
{
    startSim("--model V0100 --firmware 310", "range"); // 5 setups
    draftWithTwoSetups();
    draft().activedspsetup = 7; // slot 8 of the draft's 10
    wxGetApp().confirmDialogs = false;
    const wxString refusal = "The active DSP setup 8 is not one of the 5 setups of the amplifier.\n"
                             "Please choose another active setup, then upload again.";

    // Disconnected: the connection gives the draft the amplifier's count,
    // then the upload stops.
    frame->doUpload(false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, refusal);
    EXPECT_TRUE(frame->isPortOpen());
    const std::string connected = sim->received();
    for (const char* command : {"dldsetup", "dspo", "setname", "delayo", "delayi"}) {
        EXPECT_EQ(connected.find(command), std::string::npos) << command;
    }
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(frame->uploadBusy);

    // Connected: not a byte.
    messages.clear();
    frame->doUpload(false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, refusal);
    EXPECT_EQ(sim->received(), connected);
    EXPECT_EQ(state().find("setup "), std::string::npos) << state();
}

// Reads the screen, so no window of another Wine session (which this
// program's window manager knows nothing of) may lie over the dialog: ctest
// runs it on its own, as "upload_dialog_painted" (see CMakeLists.txt).
TEST_F(AmpSimUploadTest, DISABLED_TheUploadDialogStaysPaintedWhileTheRunWaitsOnTheAmplifier)
{
    // Below firmware 250 the run spends most of its time in waits: the
    // handshakes and the pause after each part.
    frame->Show();
    startSim("--model V0150 --firmware 240", "paint");
    draftWithTwoSetups();
    wxGetApp().confirmDialogs = false;

    struct Sample
    {
        unsigned long long at; // milliseconds since the dialog was first seen
        double buttonBlack;    // share of black in the Cancel button
        double dialogFace;     // share of the dialog face colour in the dialog
    };
    std::vector<Sample> samples;
    std::atomic<bool> done{false};
    const COLORREF f = GetSysColor(COLOR_BTNFACE);
    const unsigned face = (GetRValue(f) << 16) | (GetGValue(f) << 8) | GetBValue(f);
    const DWORD gui = GetCurrentThreadId();
    const wxString title = wxTheApp->GetAppName() + " - Upload";
    std::thread watcher([&] {
        unsigned long long first = 0;
        while (!done) {
            Sleep(100);
            // This program's upload dialog (other tests may show theirs on
            // the same display).  Nothing here may send a message to the
            // GUI thread, which is busy with the run.
            HWND dialog = nullptr;
            while ((dialog = FindWindowExW(nullptr, dialog, nullptr, title.wc_str())) != nullptr
                   && GetWindowThreadProcessId(dialog, nullptr) != gui) {
            }
            HWND cancel = dialog && IsWindowVisible(dialog) ? GetDlgItem(dialog, ID_PROGRESS_CANCEL) : nullptr;
            if (!cancel)
                continue;
            if (first == 0)
                first = GetTickCount64();
            // The client area on the screen, and the button.
            RECT d, b;
            GetClientRect(dialog, &d);
            MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&d), 2);
            GetWindowRect(cancel, &b);
            // Only a look at the dialog itself counts, not at a window of
            // another program that happens to lie over it.
            // Points on a grid over the client area and the button: a window
            // of another test may cover any part of the dialog.
            auto covers = [&](const RECT& r, int steps) {
                for (int i = 0; i <= steps; ++i)
                    for (int j = 0; j <= steps; ++j) {
                        const POINT p{r.left + 2 + (r.right - r.left - 5) * i / steps,
                                      r.top + 2 + (r.bottom - r.top - 5) * j / steps};
                        if (GetAncestor(WindowFromPoint(p), GA_ROOT) != dialog)
                            return false;
                    }
                return true;
            };
            auto onTop = [&] { return covers(d, 8) && covers(b, 2); };
            if (!onTop())
                continue;
            const Sample sample{GetTickCount64() - first, share(screenPixels(b), 0), share(screenPixels(d), face)};
            if (onTop())
                samples.push_back(sample);
        }
    });
    frame->doUpload(false);
    done = true;
    watcher.join();

    ASSERT_NE(state().find(setupLine(3, false)), std::string::npos); // the run itself went through
    // Once the dialog has had a moment to come up, every look at the screen
    // finds it painted: its face, and a Cancel button that is not a black hole.
    int looked = 0;
    for (const Sample& s : samples) {
        if (s.at < 1000)
            continue;
        ++looked;
        EXPECT_LT(s.buttonBlack, 0.5) << "at " << s.at << " ms";
        EXPECT_GT(s.dialogFace, 0.5) << "at " << s.at << " ms";
    }
    EXPECT_GE(looked, 5);
}

TEST_F(AmpSimUploadTest, CancelDuringASetupFinishesItUnnamedAndSendsNothingMore)
{
    startSim("--model V0150 --firmware 310", "cancel");
    draftWithTwoSetups(); // slots 1 and 4, slot 4 active and sent first
    wxGetApp().confirmDialogs = false;
    // Cancel pressed as soon as the run first lets the interface in.
    bool pressed = false;
    wxTheApp->CallAfter([&pressed] {
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<CUploadDialog*>(w)) {
                wxCommandEvent click(wxEVT_BUTTON, ID_PROGRESS_CANCEL);
                click.SetEventObject(dialog->m_cancelButton);
                dialog->GetEventHandler()->ProcessEvent(click);
                pressed = true;
            }
        }
    });
    frame->doUpload(false);
    ASSERT_TRUE(pressed);

    // The setup being sent went out whole, but its name did not: the
    // amplifier holds it unnamed, and so does the live document.  Nothing
    // followed: no activation, no other setup.
    const std::string s = state();
    EXPECT_NE(s.find(setupLine(3, false)), std::string::npos) << s;
    EXPECT_NE(s.find("active none\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("setup 1 "), std::string::npos) << s;
    const QdsContents sent = readSetupContainer(draft().dspsetup[3].filename);
    const CDspSetup& live = wxGetApp().liveDocument.dspsetup[3];
    EXPECT_TRUE(live.filename.empty());
    EXPECT_EQ(live.crcUpper, sent.crcUpper);
    EXPECT_EQ(live.crcLower, sent.crcLower);
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_TRUE(frame->IsEnabled());
}

// A user's whole session: connect with the live panel's button, Upload ten
// setups, Update them, disconnect.  The simulator reads at the line's real
// rate, as a UART does, so a part still crossing the line when the next
// command goes out shows.  The containers come from mkqds (make_setups.sh).
class SessionTest : public AmpSimUploadTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSetups = 10;

    static wxString setupPath(int slot) { return wxString::Format(UPLOAD_SETUPS "/show%d.qds", slot + 1); }

    // What the amplifier holds in a slot after the Upload (names from firmware 250 on).
    static std::string heldSetup(int slot, bool named)
    {
        const QdsContents c = readSetupContainer(setupPath(slot));
        EXPECT_TRUE(c.ok()) << setupPath(slot);
        return std::string(wxString::Format("setup %d %04x %04x %s\n", slot + 1, c.crcLower, c.crcUpper,
                                            named ? wxString::Format("show%d", slot + 1) : wxString())
                               .ToAscii());
    }

    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_P(SessionTest, ConnectUploadAndUpdateTenSetupsThenDisconnect)
{
    const int firmware = GetParam();
    frame->Show();
    startSim("--model V0150 --line-rate --firmware " + std::to_string(firmware), "session" + std::to_string(firmware));
    CDocument& d = draft();
    d.model = 1;
    d.numberOfDspSetups = kSetups;
    d.temperature = 19.0;
    d.channel[0].delayXLR = 1.0; // 280 ticks
    d.channel[3].delayDAY = 2.0; // 560 ticks
    for (int slot = 0; slot < kSetups; ++slot)
        d.dspsetup[slot].filename = setupPath(slot);
    d.activedspsetup = 2;
    wxGetApp().confirmDialogs = false;

    wxCommandEvent connect(wxEVT_BUTTON, ID_LIVE_CONNECT);
    frame->panel->GetEventHandler()->ProcessEvent(connect);
    ASSERT_TRUE(frame->isPortOpen());

    command(ID_UPLOAD);
    const std::string held = state();
    EXPECT_NE(held.find("active 3\n"), std::string::npos) << held;
    EXPECT_NE(held.find("channel 1 in 280 out 0"), std::string::npos) << held;
    EXPECT_NE(held.find("channel 4 in 0 out 560"), std::string::npos) << held;
    for (int slot = 0; slot < kSetups; ++slot) {
        EXPECT_NE(held.find(heldSetup(slot, firmware >= 250)), std::string::npos) << slot << "\n" << held;
        EXPECT_EQ(wxGetApp().liveDocument.dspsetup[slot].filename, wxString::Format("show%d.qds", slot + 1));
    }
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(frame->uploadBusy);

    // Nothing changed: Update sends the activation and the delays, no setup.
    const size_t before = sim->received().size();
    command(ID_UPDATE);
    const std::string update = sim->received().substr(before);
    EXPECT_EQ(update.find("dldsetup"), std::string::npos) << update;
    EXPECT_NE(update.find("dspon003"), std::string::npos) << update;

    frame->closeConnection();
    EXPECT_FALSE(frame->isPortOpen());
    expectOnlyFirmwareNotes();
}

INSTANTIATE_TEST_SUITE_P(Firmware, SessionTest, ::testing::Values(240, 310));

} // namespace

namespace {

// An amplifier that was bypassed gets an active setup from the run: at its
// end the live face shows the delay grid with the values sent, laid out for
// the window as it is, and the active row in green.
TEST_F(AmpSimUploadTest, RunFromABypassedAmplifierEndsWithTheLiveGridLaidOut)
{
    frame->Show();
    startSim("--model V0150 --firmware 310", "grid");
    draftWithTwoSetups();
    wxGetApp().confirmDialogs = false;
    frame->doUpload(false);

    CPanel* panel = frame->panel;
    EXPECT_FALSE(panel->m_liveBypassInfo->IsShown());
    EXPECT_TRUE(panel->m_liveDelayInput[0]->IsShown());
    EXPECT_TRUE(panel->m_liveDelayInput[0]->IsEnabled());
    EXPECT_EQ(panel->m_liveDelayInput[0]->GetValue(), wxString::Format("%.2f", 1.0));
    const wxRect first = panel->m_liveDelayInput[0]->GetRect();
    const wxRect last = panel->m_liveDelayOutput[3]->GetRect();
    panel->Layout();
    EXPECT_EQ(panel->m_liveDelayInput[0]->GetRect(), first);
    EXPECT_EQ(panel->m_liveDelayOutput[3]->GetRect(), last);
    EXPECT_EQ(panel->m_liveList->GetItemTextColour(3), wxColour(0, 192, 0));
    // Later refreshes do not lay the face out again.
    EXPECT_FALSE(panel->m_liveRelayout);
    expectOnlyFirmwareNotes();
}

// The run's closing message (here: a delay the amplifier cannot take) stands
// over the live face as the run has left the amplifier, not as it was: the
// delay grid with the values sent instead of the "bypassed" text, and the
// active setup in green with its name.
TEST_F(AmpSimUploadTest, ClosingMessageStandsOverTheLiveFaceAsTheRunLeftTheAmplifier)
{
    frame->Show();
    startSim("--model V0150 --firmware 310", "closing");
    draftWithTwoSetups();
    draft().channel[2].delayDAY = 1e6; // beyond the largest delay: not sent
    wxGetApp().confirmDialogs = false;

    CPanel* panel = frame->panel;
    struct LiveFace
    {
        bool bypassText = true;
        bool gridShown = false;
        wxString firstDelay;
        std::vector<wxString> rows;
        int activeImage = -1;
        wxColour activeColour;
    } seen;
    setMessageHook([&](const wxString& text, long style) {
        messages.push_back({text, style});
        seen.bypassText = panel->m_liveBypassInfo->IsShown();
        seen.gridShown = panel->m_liveDelayInput[0]->IsShown();
        seen.firstDelay = panel->m_liveDelayInput[0]->GetValue();
        for (long row = 0; row < panel->m_liveList->GetItemCount(); ++row)
            seen.rows.push_back(panel->m_liveList->GetItemText(row));
        wxListItem item;
        item.SetId(3);
        item.SetMask(wxLIST_MASK_IMAGE);
        if (panel->m_liveList->GetItem(item))
            seen.activeImage = item.GetImage();
        seen.activeColour = panel->m_liveList->GetItemTextColour(3);
        return int(wxOK);
    });
    frame->doUpload(false);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "These delays cannot be converted for the amplifier and were not sent:\n"
                                "Channel 3 output");
    EXPECT_FALSE(seen.bypassText);
    EXPECT_TRUE(seen.gridShown);
    EXPECT_EQ(seen.firstDelay, wxString::Format("%.2f", 1.0));
    ASSERT_EQ(seen.rows.size(), 10u);
    EXPECT_EQ(seen.rows[0], " 1 room1.qds");
    EXPECT_EQ(seen.rows[3], " 4 room4.qds");
    EXPECT_EQ(seen.activeImage, 1);
    EXPECT_EQ(seen.activeColour, wxColour(0, 192, 0));
    EXPECT_NE(state().find("active 4\n"), std::string::npos) << state();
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
