// The live face against the amplifier simulator, through the real serial
// port: connecting from the port box, what the face then shows, and the
// commands that its edits and buttons send.
#include "ampsim_fixture.h"
#include "ids.h"
#include "log_recorder.h"
#include "panel_fixture.h"

#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

class LiveFace : public PanelTest
{
protected:
    void TearDown() override
    {
        frame->closeConnection();
        PanelTest::TearDown();
        sim.reset();
    }

    // Starts the simulator, types its port into the port box and presses
    // Connect.  `state` holds lines of the simulator's state file.
    void connect(const std::string& switches, const std::string& state = std::string())
    {
        std::string all = switches;
        if (!state.empty()) {
            statePath = std::string(QV_WINEPREFIX_UNIX) + "/panel-"
                      + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".state";
            std::ofstream("Z:" + statePath) << state;
            all += " --state " + statePath;
        }
        sim.reset(new AmpSimFixture(all));
        ASSERT_TRUE(sim->running()) << sim->error();
        panel->m_portCombo->ChangeValue(sim->port());
        click(ID_LIVE_CONNECT);
        ASSERT_TRUE(frame->isPortOpen());
    }

    // The bytes the simulator received, as its log shows them ("pc>" lines,
    // a CR as <0D>), joined.
    std::string sent() const { return sim->received(); }

    // What went to the amplifier since `before` (a length of sent()), without
    // the heartbeat's probes.
    std::string sentSince(size_t before) const
    {
        std::string bytes = sent().substr(before);
        for (size_t at; (at = bytes.find("HH<0D>")) != std::string::npos;)
            bytes.erase(at, 6);
        return bytes;
    }

    // Runs the window's messages waiting now.
    static void pump()
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        while (loop.Pending())
            loop.Dispatch();
    }

    // The focus moves to `box` as a click would put it there.  Only the
    // window in the foreground keeps a focus, and the windows of other tests
    // in the same Wine session may take the foreground at any time: the
    // window is brought back until the box holds the focus.
    static bool focus(wxWindow* box)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            ::SetForegroundWindow(::GetAncestor(box->GetHWND(), GA_ROOT));
            box->SetFocus();
            pump();
            if (wxWindow::FindFocus() == box)
                return true;
            wxMilliSleep(20);
        }
        return false;
    }

    // Tab pressed and released in the focused control, as the keyboard
    // delivers it to the window's thread.
    static void pressTab()
    {
        const HWND focused = ::GetFocus();
        ::PostMessageW(focused, WM_KEYDOWN, VK_TAB, 0x000F0001);
        ::PostMessageW(focused, WM_KEYUP, VK_TAB, 0xC00F0001);
        pump();
    }

    size_t count(const std::string& command) const
    {
        const std::string all = sent();
        size_t n = 0;
        for (size_t at = all.find(command); at != std::string::npos; at = all.find(command, at + 1))
            ++n;
        return n;
    }

    // The live delays, input and output of each channel.
    std::vector<double> liveDelays() const
    {
        std::vector<double> delays;
        for (const CChannel& c : live.channel) {
            delays.push_back(c.delayXLR);
            delays.push_back(c.delayDAY);
        }
        return delays;
    }

    std::unique_ptr<AmpSimFixture> sim;
    std::string statePath;
    CDocument& live = wxGetApp().liveDocument;
};

TEST_F(LiveFace, ConnectShowsTheAmplifierAndDisconnectHidesIt)
{
    connect("--firmware 310 --model V0100 --name Stage",
            "active 2\nsetup 2 0000 0000 Intro\nsetup 4 0000 0000 Band\nchannel 1 in 960 out 0 mute n\n");
    EXPECT_EQ(wxGetApp().draftDocument.port, sim->port());
    EXPECT_EQ(panel->m_firmwareLabel->GetLabel(), "V0310");
    EXPECT_FALSE(panel->m_connectionButton->IsEnabled());
    EXPECT_FALSE(panel->m_modelChoice->IsEnabled());
    EXPECT_TRUE(panel->m_liveList->IsShown());
    EXPECT_TRUE(panel->m_ampname->IsEnabled());
    EXPECT_EQ(panel->m_ampname->GetValue(), "Stage");
    EXPECT_TRUE(panel->m_resetAllButton->IsEnabled());
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(panel->m_liveMute[c]->IsShown());
    EXPECT_FALSE(panel->m_powerButton->IsShown());
    ASSERT_EQ(panel->m_liveList->GetItemCount(), 5);
    EXPECT_EQ(panel->m_liveList->GetItemText(0), " 1 [Setup is empty or unknown and cannot be used]");
    EXPECT_EQ(panel->m_liveList->GetItemText(1), " 2 Intro.qds");
    EXPECT_EQ(panel->m_liveList->GetItemTextColour(1), wxColour(0, 192, 0));
    // Active setup: the delay boxes are shown; the list is scrolled to it.
    EXPECT_FALSE(panel->m_liveBypassInfo->IsShown());
    EXPECT_TRUE(panel->m_liveDelayInput[0]->IsShown());
    EXPECT_EQ(panel->m_liveDelayInput[0]->GetValue(),
              wxString::Format("%.2f", CChannel::tick2meter(960, wxGetApp().speedOfSound())));
    EXPECT_EQ(panel->m_liveList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    EXPECT_TRUE(panel->m_liveSetupEnableButton->IsEnabled());

    // The filter keeps the selection on the same row, which may now show
    // another slot; a row beyond the filtered list selects nothing.
    panel->m_liveFilter->SetValue(":.");
    EXPECT_EQ(rows(panel->m_liveList), (std::vector<wxString>{" 2 Intro.qds", " 4 Band.qds"}));
    EXPECT_EQ(panel->m_liveList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    panel->m_liveFilter->SetValue("band");
    EXPECT_EQ(panel->m_liveList->GetSelectedItemCount(), 0);
    EXPECT_FALSE(panel->m_liveSetupEnableButton->IsEnabled());

    frame->closeConnection();
    EXPECT_EQ(panel->m_firmwareLabel->GetLabel(), "");
    EXPECT_TRUE(panel->m_connectionButton->IsEnabled());
    EXPECT_TRUE(panel->m_modelChoice->IsEnabled());
    EXPECT_FALSE(panel->m_liveList->IsShown());
    EXPECT_EQ(live.activedspsetup, -1);
    EXPECT_TRUE(messages.empty());
}

// An amplifier at 9600 baud sends its replies at the line's rate, in many
// reads; one of its names was stored by an older configurator in the Windows
// code page.  The connection still reads every name, that one as
// Windows-1252.
TEST_F(LiveFace, ConnectReadsEveryNameAlsoOneInAnOldCharacterSetAtLineRate)
{
    connect("--firmware 310 --model V0150 --baud 9600 --line-rate",
            "active 1\n"
            "setup 1 1a2b 3c4d Intro\n"
            "setup 2 0000 0000 Saal \x96 B\xFChne\n"
            "setup 3 5e6f 7081 Gro\xC3\x9F" "e Halle\n"
            "setup 4 0000 0000 Speech only\n"
            "setup 7 0000 0000 Band live 2026\n"
            "setup 10 0000 0000 Finale\n");
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    const wxString empty = "[Setup is empty or unknown and cannot be used]";
    EXPECT_EQ(rows(panel->m_liveList),
              (std::vector<wxString>{" 1 Intro.qds", wxString::FromUTF8(" 2 Saal \xE2\x80\x93 B\xC3\xBChne.qds"),
                                     wxString::FromUTF8(" 3 Gro\xC3\x9F" "e Halle.qds"), " 4 Speech only.qds",
                                     " 5 " + empty, " 6 " + empty, " 7 Band live 2026.qds", " 8 " + empty,
                                     " 9 " + empty, "10 Finale.qds"}));
    EXPECT_EQ(live.dspsetup[1].filename, wxString::FromUTF8("Saal \xE2\x80\x93 B\xC3\xBChne.qds"));
    // After the bulk read, every name once more on its own.
    const std::string all = sent();
    EXPECT_NE(all.find("getnamea<0D>"), std::string::npos);
    EXPECT_EQ(count("getname0"), 10u);
}

// Names whose bytes only look like UTF-8 (an encoded surrogate, an overlong
// form, a code point beyond U+10FFFF) were stored in an older character set:
// Connect reads them as Windows-1252, and the toolkit has nothing to say.
TEST_F(LiveFace, ConnectReadsNamesThatOnlyLookLikeUtf8AsWindows1252)
{
    LogRecorder log;
    connect("--firmware 310 --model V0150 --line-rate",
            "active 4\n"
            "setup 1 1a2b 3c4d Saal \xED\xA0\x80 B\n"
            "setup 2 0000 0000 A\xC0\xAF" "B\n"
            "setup 3 0000 0000 \xF7\xBF\xBF\xBF hoch\n"
            "setup 4 0000 0000 Intro\n");
    for (const PanelMessage& m : messages)
        ADD_FAILURE() << m.text;
    for (const wxString& e : log.errors)
        ADD_FAILURE() << "toolkit error: " << e;
    const std::vector<wxString> shown = rows(panel->m_liveList);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::vector<wxString>(shown.begin(), shown.begin() + 4),
              (std::vector<wxString>{L" 1 Saal \u00ED\u00A0\u20AC B.qds", L" 2 A\u00C0\u00AFB.qds",
                                     L" 3 \u00F7\u00BF\u00BF\u00BF hoch.qds", " 4 Intro.qds"}));
    EXPECT_EQ(live.dspsetup[0].filename, wxString(L"Saal \u00ED\u00A0\u20AC B.qds"));
}

// 300 long names at 9600 baud, paced at the line's rate, take longer than the
// bulk read's 20 s (81 bytes a name, about 25 s in all): the read gives up
// while the amplifier is still sending.  Connect lets the rest of that reply
// pass and then reads every name on its own.
TEST_F(LiveFace, ConnectReadsThreeHundredLongNamesAfterTheBulkReadRanOutOfTime)
{
    std::string state = "active 1\n";
    std::vector<wxString> names;
    for (int i = 1; i <= 300; ++i) {
        const wxString name = wxString::Format("Setup %03d of the evening programme, a long name for the list of the hall", i);
        state += "setup " + std::to_string(i) + " 1a2b 0000 " + name.ToStdString() + "\n";
        names.push_back(name + ".qds");
    }
    connect("--firmware 310 --model V0151 --baud 9600 --line-rate", state);
    for (const PanelMessage& m : messages)
        ADD_FAILURE() << m.text;
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        if (live.dspsetup[i].filename != names[i] && ++wrong <= 5)
            ADD_FAILURE() << "slot " << i + 1 << ": \"" << live.dspsetup[i].filename << "\"";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(panel->m_liveList->GetItemCount(), 300);
    EXPECT_EQ(panel->m_liveList->GetItemText(299), "300 " + names[299]);
    // The bulk read, then each name once on its own.
    EXPECT_EQ(count("getnamea<0D>"), 1u);
    EXPECT_EQ(count("getname"), 301u);
}

TEST_F(LiveFace, OldFirmwareLeavesNameAndResetAllOff)
{
    answers.push_back(wxOK); // the note that newer firmware is available
    connect("--firmware 240 --model V0100");
    EXPECT_FALSE(panel->m_ampname->IsEnabled());
    EXPECT_EQ(panel->m_ampname->GetValue(), "Not supported in this Firmwareversion");
    EXPECT_FALSE(panel->m_resetAllButton->IsEnabled());
    EXPECT_EQ(panel->m_liveList->GetItemText(0), " 1 [Cannot Read with this Firmware Version]");
    // Bypassed: the text stands over the delay boxes, also after a resize.
    EXPECT_TRUE(covered(panel->m_liveBypassInfo, panel->m_liveDelayInput[0], panel->m_liveDelayOutput[3]));
    EXPECT_FALSE(panel->m_liveDelayInput[0]->IsShown());
    frame->SetSize(frame->GetSize() + wxSize(150, 80));
    panel->Layout();
    EXPECT_TRUE(covered(panel->m_liveBypassInfo, panel->m_liveDelayInput[0], panel->m_liveDelayOutput[3]));

    // It leaves with the amplifier area, and comes back with the next
    // connection to a bypassed amplifier.
    frame->closeConnection();
    EXPECT_FALSE(panel->m_liveBypassInfo->IsShown());
    answers.push_back(wxOK);
    click(ID_LIVE_CONNECT);
    ASSERT_TRUE(frame->isPortOpen());
    EXPECT_TRUE(covered(panel->m_liveBypassInfo, panel->m_liveDelayInput[0], panel->m_liveDelayOutput[3]));
}

TEST_F(LiveFace, DelayIsSentOnceAndAPairTooBigSendsNothing)
{
    connect("--firmware 310 --model V0100", "active 1\nsetup 1 0000 0000 Intro\n");
    typeAndEnter(panel->m_liveDelayInput[1], "3.5");
    leave(panel->m_liveDelayInput[1]);
    EXPECT_EQ(live.channel[1].delayXLR, 3.5);
    EXPECT_TRUE(live.modified);
    int ticks = 0;
    ASSERT_TRUE(CChannel::meter2tick(3.5, wxGetApp().speedOfSound(), &ticks));
    EXPECT_EQ(count(wxString::Format("delayi2%05d", ticks).ToStdString()), 1u);
    EXPECT_EQ(panel->m_liveDelayInput[1]->GetValue(), "3.50");

    answers.push_back(wxOK);
    const size_t before = sent().size();
    typeAndEnter(panel->m_liveDelayOutput[0], "115");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("The delay sum of Channel 1 and 2"));
    EXPECT_EQ(live.channel[0].delayDAY, 0.0);
    EXPECT_EQ(panel->m_liveDelayOutput[0]->GetValue(), "0.00");
    EXPECT_EQ(sent().size(), before);
}

// The live boxes check a typed value as the draft's do: a number of any size
// is quoted at a readable length, and a refused value sends nothing.
TEST_F(LiveFace, MessagesQuoteTypedNumbersAtAReadableLength)
{
    connect("--firmware 310 --model V0100", "active 1\nsetup 1 0000 0000 Intro\n");
    const wxString max = wxString::Format("%.2f", CChannel::tick2meter(CChannel::maxTicks, wxGetApp().speedOfSound()));
    const wxString tooBig = "The delay %s in meters is too big for the AMP, highest value possible is " + max;
    struct Case
    {
        wxTextCtrl* box;
        wxString typed;
        wxString message;
    };
    const Case cases[] = {
        {panel->m_liveDelayInput[0], "1e308", wxString::Format(tooBig, "1e+308")},
        {panel->m_liveDelayOutput[1], "1" + wxString('0', 299) + "." + wxString('0', 100),
         wxString::Format(tooBig, "1e+299")},
        {panel->m_liveDelayOutput[1], "200", wxString::Format(tooBig, "200.00")},
        {panel->m_liveTemperature, "1e308",
         "The temperature input does not form a floating-point number between -50.0 and 100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.Left(20).ToStdString());
        messages.clear();
        answers = {wxOK};
        const size_t before = sent().size();
        typeAndEnter(c.box, c.typed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text.ToStdString(), c.message.ToStdString());
        EXPECT_EQ(sentSince(before), "");
    }
    EXPECT_EQ(liveDelays(), std::vector<double>(8, 0.0));
}

TEST_F(LiveFace, ActivatingAnEmptySlotAsksOncePerConnection)
{
    connect("--firmware 310 --model V0100");
    wxGetApp().confirmDialogs = false;
    select(panel->m_liveList, {2});
    answers = {wxNO, wxOK};
    click(ID_LIVE_ENABLE_SETUP);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.StartsWith("You have not uploaded the Setup yet."));
    EXPECT_EQ(messages[1].text, "Please choose a setup file and upload before activating a DSP");
    EXPECT_EQ(count("dspon"), 0u);

    answers = {wxYES};
    click(ID_LIVE_ENABLE_SETUP);
    EXPECT_EQ(count("dspon003"), 1u);
    EXPECT_EQ(live.activedspsetup, 2);
    EXPECT_FALSE(panel->m_liveBypassInfo->IsShown());

    // Another empty slot: no question any more during this connection.
    messages.clear();
    select(panel->m_liveList, {3});
    click(ID_LIVE_ENABLE_SETUP);
    EXPECT_EQ(count("dspon004"), 1u);
    EXPECT_TRUE(messages.empty());

    // Bypass without confirmations goes out at once.
    click(ID_LIVE_BYPASS);
    EXPECT_EQ(count("dspoff"), 1u);
    EXPECT_EQ(live.activedspsetup, -1);
    EXPECT_TRUE(panel->m_liveBypassInfo->IsShown());

    // After reconnecting the question comes again.
    frame->closeConnection();
    click(ID_LIVE_CONNECT);
    select(panel->m_liveList, {2});
    answers = {wxNO, wxOK};
    click(ID_LIVE_ENABLE_SETUP);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(LiveFace, ResetAllAsksTwiceAndClearsEverything)
{
    connect("--firmware 310 --model V0100", "active 1\nsetup 1 0000 0000 Intro\nsetup 3 0000 0000 Band\n");
    answers = {wxYES, wxNO};
    click(ID_LIVE_RESET_ALL);
    EXPECT_EQ(count("dspoff"), 0u);

    answers = {wxYES, wxYES};
    click(ID_LIVE_RESET_ALL);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].text.Find("Do you want to reset all DSP setups"), wxNOT_FOUND) << messages[0].text;
    EXPECT_TRUE(messages[1].text.StartsWith("WARNING: This will erase all data from the amplifier."));
    EXPECT_EQ(count("dspoff"), 1u);
    EXPECT_EQ(count("setname"), 5u);
    EXPECT_EQ(count("delayres"), 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(live.dspsetup[i].filename.empty());
    EXPECT_EQ(panel->m_liveList->GetItemText(0), " 1 [Setup is empty or unknown and cannot be used]");
}

TEST_F(LiveFace, ResetAllStopsAtTheFirstNameNotAcknowledged)
{
    connect("--firmware 310 --model V0100 --wrong-echo setname003",
            "setup 1 0000 0000 One\nsetup 2 0000 0000 Two\nsetup 3 0000 0000 Three\nsetup 4 0000 0000 Four\n");
    // Without confirmations only the WARNING question is asked.
    wxGetApp().confirmDialogs = false;
    answers = {wxYES, wxOK};
    click(ID_LIVE_RESET_ALL);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.StartsWith("WARNING: This will erase all data from the amplifier."));
    EXPECT_EQ(count("dspoff"), 1u);
    EXPECT_EQ(count("setname"), 3u);
    EXPECT_EQ(count("delayres"), 0u);
    EXPECT_TRUE(live.dspsetup[0].filename.empty());
    EXPECT_TRUE(live.dspsetup[1].filename.empty());
    EXPECT_EQ(live.dspsetup[2].filename, "Three.qds");
    EXPECT_EQ(live.dspsetup[3].filename, "Four.qds");
    EXPECT_EQ(panel->m_liveList->GetItemText(3), " 4 Four.qds");
}

TEST_F(LiveFace, ZeroDelaysSendsEachDelayAndZeroesTheLiveValues)
{
    connect("--firmware 310 --model V0100", "active 1\nsetup 1 0000 0000 Intro\nchannel 2 in 960 out 480 mute n\n");
    ASSERT_NE(live.channel[1].delayXLR, 0.0);
    live.modified = false;
    answers = {wxNO};
    click(ID_LIVE_ZERO_DELAYS);
    EXPECT_EQ(count("delayi"), 0u);
    answers = {wxYES};
    click(ID_LIVE_ZERO_DELAYS);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(count(wxString::Format("delayi%d00000", c).ToStdString()), 1u) << c;
        EXPECT_EQ(count(wxString::Format("delayo%d00000", c).ToStdString()), 1u) << c;
    }
    EXPECT_EQ(live.channel[1].delayXLR, 0.0);
    EXPECT_EQ(live.channel[1].delayDAY, 0.0);
    EXPECT_FALSE(live.modified);
    EXPECT_EQ(panel->m_liveDelayInput[1]->GetValue(), "0.00");
    EXPECT_EQ(messages.back().text, "Do you really want to set all delay-values back to zero?");
}

TEST_F(LiveFace, PowerIsSentAfterEveryAnswerAndOnNeedsThePowerDialog)
{
    // The power box stays hidden; its handler is driven directly.
    connect("--firmware 310 --model V0100");
    live.powerOn = false;
    struct Step
    {
        int answer;
        bool powerOn;       // afterwards
        const char* sent;   // the command that goes out
        const char* asked;  // the question, or "" for the power dialog
    };
    const Step steps[] = {
        {wxNO, false, "pwrnn", ""}, // a declined question sends the state again
        {wxYES, true, "pwryy", ""},
        {wxNO, true, "pwryy", "Do you want to switch off the Amplifier?"},
        {wxYES, false, "pwrnn", "Do you want to switch off the Amplifier?"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sent);
        messages.clear();
        const size_t before = count(step.sent);
        answers = {step.answer};
        click(ID_LIVE_POWER);
        EXPECT_EQ(live.powerOn, step.powerOn);
        EXPECT_EQ(count(step.sent), before + 1);
        ASSERT_EQ(messages.size(), 1u);
        if (*step.asked)
            EXPECT_EQ(messages[0].text, step.asked);
        else
            EXPECT_EQ(messages[0].style, 0); // the power dialog, not a message box
        EXPECT_EQ(panel->m_powerButton->GetLabel(), step.powerOn ? "Power Off" : "Power On");
    }
}

TEST_F(LiveFace, PortPickedFromTheListDisconnectsOnlyForAnotherPort)
{
    connect("--firmware 310 --model V0100");
    wxCommandEvent same(wxEVT_COMBOBOX, ID_LIVE_PORT);
    same.SetString(sim->port());
    panel->GetEventHandler()->ProcessEvent(same);
    EXPECT_TRUE(frame->isPortOpen());
    wxCommandEvent other(wxEVT_COMBOBOX, ID_LIVE_PORT);
    other.SetString("COM99");
    panel->GetEventHandler()->ProcessEvent(other);
    EXPECT_FALSE(frame->isPortOpen());
    EXPECT_EQ(wxGetApp().draftDocument.port, sim->port());
}

TEST_F(LiveFace, TemperatureResendsTheDelaysWhileASetupIsActive)
{
    sim.reset(new AmpSimFixture("--firmware 310 --model V0100"));
    ASSERT_TRUE(sim->running()) << sim->error();
    // Enter in the port box connects.
    typeAndEnter(panel->m_portCombo, sim->port());
    ASSERT_TRUE(frame->isPortOpen());
    ASSERT_TRUE(frame->sendDspon(0));
    typeAndEnter(panel->m_liveDelayOutput[2], "2");
    const size_t before = sent().size();

    typeAndEnter(panel->m_liveTemperature, "19.01");
    EXPECT_EQ(sent().size(), before); // a change of 0.01 is none

    typeAndEnter(panel->m_liveTemperature, "10");
    EXPECT_EQ(live.temperature, 10.0);
    const std::string after = sent().substr(before);
    int ticks = 0;
    ASSERT_TRUE(CChannel::meter2tick(2.0, wxGetApp().speedOfSound(), &ticks));
    EXPECT_EQ(after, wxString::Format("delayo3%05d<0D>delayt010<0D>", ticks).ToStdString());

    // Warmer air sends them again too; the ticks follow the draft's
    // temperature, which stays.
    const size_t lowered = sent().size();
    typeAndEnter(panel->m_liveTemperature, "30");
    EXPECT_EQ(live.channel[2].delayDAY, 2.0);
    EXPECT_EQ(sent().substr(lowered), wxString::Format("delayo3%05d<0D>delayt030<0D>", ticks).ToStdString());
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveFace, MuteAllCommandOfTheWindowAsksAndMutesEveryChannel)
{
    connect("--firmware 310 --model V0100");
    answers = {wxNO, wxYES};
    wxCommandEvent command(wxEVT_MENU, ID_LIVE_MUTE_ALL);
    frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(count("mu1y"), 0u);
    frame->GetEventHandler()->ProcessEvent(command);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Do you really want to mute all channels");
    for (const char* mute : {"mu1y", "mu2y", "mu3y", "mu4y"})
        EXPECT_EQ(count(mute), 1u) << mute;
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(live.channel[c].muted);
}

TEST_F(LiveFace, LeavingABoxAsTheFaceShowsItSendsAndChangesNothing)
{
    // 101 ticks show as a rounded length; read back it would be 100 ticks.
    connect("--firmware 310 --model V0100",
            "active 1\nsetup 1 0000 0000 Intro\nchannel 1 in 101 out 257 mute n\nchannel 4 in 0 out 32751 mute n\n");
    live.modified = false;
    const std::vector<double> delays = liveDelays();
    const double temperature = live.temperature;
    const size_t start = sent().size();
    for (wxTextCtrl* box : {panel->m_liveDelayInput[0], panel->m_liveDelayOutput[0], panel->m_liveDelayOutput[3],
                            panel->m_liveDelayInput[2], panel->m_liveTemperature}) {
        SCOPED_TRACE(box->GetId());
        leave(box);
        typeAndEnter(box, box->GetValue());
    }
    EXPECT_EQ(sentSince(start), "");
    EXPECT_EQ(liveDelays(), delays);
    EXPECT_EQ(live.temperature, temperature);
    EXPECT_FALSE(live.modified);

    // A length too large for a double is no number, like "nan".
    for (const char* text : {"1e999", "1e400", "nan", "inf"}) {
        SCOPED_TRACE(text);
        messages.clear();
        answers = {wxOK};
        typeAndEnter(panel->m_liveDelayInput[1], text);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "The data input does not form a positive floating-point number");
    }
    EXPECT_EQ(sentSince(start), "");
    EXPECT_EQ(live.channel[1].delayXLR, 0.0);
}

TEST_F(LiveFace, EditsLeftWhileDisconnectingSendNothing)
{
    connect("--firmware 310 --model V0100", "active 1\nsetup 1 0000 0000 Intro\n");
    const size_t start = sent().size();

    // A typed delay not yet committed keeps the focus while the face
    // disconnects and hides its box.  (Typed once the box has the focus, and
    // no message runs before the disconnect: a focus taken by another
    // window would commit the value while still connected.)
    ASSERT_TRUE(focus(panel->m_liveDelayInput[0]));
    panel->m_liveDelayInput[0]->ChangeValue("1.5");
    frame->closeConnection();
    pump();
    EXPECT_EQ(sentSince(start), "");

    // Disconnected, no live box commits anything, nor reports anything.
    const wxString name = live.ampname;
    typeAndEnter(panel->m_liveTemperature, "abc");
    leave(panel->m_liveTemperature);
    typeAndEnter(panel->m_liveDelayOutput[1], "2");
    typeAndEnter(panel->m_ampname, "Other");
    EXPECT_EQ(live.channel[1].delayDAY, 0.0);
    EXPECT_EQ(live.ampname, name);
    EXPECT_TRUE(messages.empty());

    // The heartbeat finds the amplifier gone and disconnects silently: the
    // box that had the focus sends nothing to the dead port.  (Its timer is
    // not waited for, so again no message runs between typing and probing.)
    click(ID_LIVE_CONNECT);
    ASSERT_TRUE(frame->isPortOpen());
    ASSERT_TRUE(focus(panel->m_liveDelayOutput[2]));
    panel->m_liveDelayOutput[2]->ChangeValue("2.5");
    ASSERT_TRUE(sim->stop());
    frame->ampLink().heartbeat(false);
    EXPECT_FALSE(frame->isPortOpen());
    EXPECT_EQ(sent().find("delayo3"), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveFace, NameIsSentOnLeavingOnlyWhenChangedAndOnEveryEnter)
{
    connect("--firmware 310 --model V0100 --name Stage");
    leave(panel->m_ampname);
    EXPECT_EQ(count("nm="), 0u);

    panel->m_ampname->ChangeValue("Stage 2");
    leave(panel->m_ampname);
    leave(panel->m_ampname);
    EXPECT_EQ(count("nm=Stage 2<0D>"), 1u);
    EXPECT_EQ(live.ampname, "Stage 2");

    typeAndEnter(panel->m_ampname, "Stage 2");
    EXPECT_EQ(count("nm=Stage 2<0D>"), 2u);
    EXPECT_TRUE(messages.empty());
}

// As a user would try a new connection: every live box tabbed through
// without typing, then a disconnect; nothing but the heartbeat reaches the
// amplifier, and the live document keeps the values it read.
TEST_F(LiveFace, TabbingThroughEveryLiveBoxSendsNothing)
{
    for (int firmware : {240, 310}) {
        SCOPED_TRACE(firmware);
        if (firmware < 250)
            answers.push_back(wxOK); // the note that newer firmware is available
        connect(wxString::Format("--firmware %d --model V0150 --name Stage", firmware).ToStdString(),
                "active 2\nsetup 2 0000 0000 Intro\nchannel 1 in 101 out 257 mute n\n"
                "channel 2 in 3 out 0 mute n\nchannel 3 in 30001 out 0 mute n\nchannel 4 in 1 out 999 mute n\n");
        live.modified = false;
        const std::vector<double> delays = liveDelays();
        const wxString name = live.ampname;
        const size_t start = sent().size();

        // The panel does no keyboard navigation: Tab leaves the focus where
        // it is, so the focus goes from box to box as clicks move it, with
        // Tab pressed in each box.
        std::vector<wxTextCtrl*> boxes = {panel->m_liveTemperature};
        for (int c = 0; c < 4; ++c) {
            boxes.push_back(panel->m_liveDelayInput[c]);
            boxes.push_back(panel->m_liveDelayOutput[c]);
        }
        if (firmware >= 250)
            boxes.push_back(panel->m_ampname);
        for (wxTextCtrl* box : boxes) {
            SCOPED_TRACE(box->GetId());
            const wxString shown = box->GetValue();
            ASSERT_TRUE(focus(box));
            pressTab();
            EXPECT_EQ(box->GetValue(), shown);
        }

        // Disconnect with the focus in a delay box.
        ASSERT_TRUE(focus(panel->m_liveDelayOutput[3]));
        EXPECT_EQ(sentSince(start), "");
        EXPECT_EQ(liveDelays(), delays);
        EXPECT_EQ(live.ampname, name);
        EXPECT_FALSE(live.modified);
        frame->closeConnection();
        pump();
        EXPECT_EQ(sentSince(start), "");
        EXPECT_FALSE(panel->m_liveList->IsShown());
        EXPECT_EQ(messages.size(), firmware < 250 ? 1u : 0u);
        messages.clear();
        sim.reset();
    }
}

} // namespace
