// The connection road, closing and the heartbeat.
#include "link_fixture.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The commands as written, the reset sequence shown as "<reset>".
std::vector<std::string> commands(const ScriptedPort& port)
{
    std::vector<std::string> out;
    // Each entry in written is one Write call, so each entry is one command. An entry equal to the
    // first ten bytes of CAmpLink::resetSequence is shown as "<reset>"; an entry that only starts
    // with those bytes stays as written.
    for (const auto& w : port.written)
        out.push_back(w == std::string(CAmpLink::resetSequence, 10) ? "<reset>" : w);
    return out;
}

TEST_F(LinkTest, ConnectionAtCurrentFirmwareReadsTheAmplifierInOrder)
{
    // From FakeAmp::standard: status gives active setup 002, which shows up as live.activedspsetup
    // 1. delay gives IN1=00096 and OUT2=00192 ticks and delayt019, which becomes temperature 19.0.
    // pwr? answers y.
    amp.standard(310, 10);
    // One tab-separated line per setup, holding name, lower CRC and upper CRC. The second line's
    // name is empty, so setup 1 keeps no file. The ACK ends the list.
    amp.says("getnamea\r", "Intro\t1a2b\tffff\r\t0000\t0000\r\x06");
    // The draft's model 0 differs from the amplifier's model 1, so connecting copies the model and
    // marks the draft modified.
    draft.model = 0;
    EXPECT_TRUE(link.openConnection());

    // Two resets come first, then the HH probe, which the fake answers with "Wrong command !".
    // Firmware 310 then takes the bulk road: getnamea for the names, then delay and pwr?.
    const std::vector<std::string> expected = {
        "<reset>", "<reset>", "HH\r", "status\r", "version\r", "getnsu\r", "nm\r", "getnamea\r", "delay\r", "pwr?\r"};
    EXPECT_EQ(commands(port), expected);
    // The port box text COM7 is opened with the device prefix, first at 57600 baud, 8N1, with
    // software handshake only.
    EXPECT_EQ(port.openedPaths, std::vector<std::string>{"\\\\.\\COM7"});
    const wxSerialPortSettings& s = port.openedSettings.at(0);
    EXPECT_EQ(s.baud, 57600);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, 1);
    EXPECT_FALSE(s.hardwareHandshake);
    EXPECT_TRUE(s.softwareHandshake);
    EXPECT_EQ(link.connectionBaud, 57600);
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(live.port, "COM7");
    EXPECT_EQ(draft.port, "COM7");
    EXPECT_EQ(live.firmwareVersion, 310);
    EXPECT_EQ(live.activedspsetup, 1);
    EXPECT_EQ(live.model, 1);
    EXPECT_EQ(live.numberOfDspSetups, 10);
    EXPECT_EQ(live.ampname, "Stage left");
    EXPECT_EQ(live.dspsetup[0].filename, "Intro.qds");
    EXPECT_EQ(live.dspsetup[0].crcLower, 0x1a2b);
    EXPECT_EQ(live.dspsetup[0].crcUpper, 0xffff);
    EXPECT_EQ(live.dspsetup[1].filename, "");
    // The delay ticks go through tick2meter at the application's speed of sound, so the expected
    // metres follow that setting.
    EXPECT_NEAR(live.channel[0].delayXLR, CChannel::tick2meter(96, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_NEAR(live.channel[1].delayDAY, CChannel::tick2meter(192, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_EQ(live.temperature, 19.0);
    EXPECT_TRUE(live.powerOn);

    EXPECT_EQ(draft.model, 1);
    EXPECT_TRUE(draft.modified);
    EXPECT_EQ(draft.numberOfDspSetups, 10);
    EXPECT_EQ(draft.numberOfChannels, 4);

    // The panel sees both live setup rows, then the document, the connected state and the timer,
    // and last a scroll to setup 1, the active one.
    const std::vector<std::string> panel = {"liveFileUploaded(0,1)", "liveFileUploaded(1,1)", "showDocument(1)",
                                            "setConnected(1)", "startReceiveTimer", "scrollLiveToSetup(1)"};
    EXPECT_EQ(host.panelCalls(), panel);
    EXPECT_EQ(host.status, "Ready");
    // Every busy cursor begun while connecting has been ended.
    EXPECT_EQ(host.busy, 0);
    EXPECT_FALSE(link.isBusy());
}

TEST_F(LinkTest, FirmwareVersionsAtEachThresholdTakeTheirRoad)
{
    // Below 250 there is one dldsetup6 read and no name. From 250 there is one getnameNNN per
    // setup, so two here. From 300 all names come in one getnamea, followed by pwr?.
    const std::vector<std::string> oldRoad = {"status\r", "version\r", "dldsetup6\r", "delay\r"};
    const std::vector<std::string> oneByOne = {"status\r",      "version\r",     "getnsu\r", "nm\r",
                                               "getname001\r", "getname002\r", "delay\r"};
    const std::vector<std::string> bulk = {"status\r", "version\r", "getnsu\r", "nm\r", "getnamea\r", "delay\r", "pwr?\r"};
    const std::vector<std::string> oldStatus = {"Connecting to Amplifier on Port COM7", "Ready"};
    const std::vector<std::string> oneByOneStatus = {"Connecting to Amplifier on Port COM7", "Reading Setup Names",
                                                     "Reading Setup 1 of 2", "Reading Setup 2 of 2", "Ready"};
    const std::vector<std::string> bulkStatus = {"Connecting to Amplifier on Port COM7", "Reading Setup Names", "Ready"};
    struct Case
    {
        int firmware;
        const std::vector<std::string>& commands; // after the presence probe
        const std::vector<std::string>& status;
        long icon; // of the one firmware message, 0 for none
    };
    // Firmware 249, 250, 299 and 400 each bring one exclamation box, while 300 and 399 bring none.
    // Below 300 the text names the version with four digits, for example "firmware version 0249.".
    const Case cases[] = {
        {249, oldRoad, oldStatus, wxICON_EXCLAMATION},      {250, oneByOne, oneByOneStatus, wxICON_EXCLAMATION},
        {299, oneByOne, oneByOneStatus, wxICON_EXCLAMATION}, {300, bulk, bulkStatus, 0},
        {399, bulk, bulkStatus, 0},                          {400, bulk, bulkStatus, wxICON_EXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        // The fixture lives through the whole loop, so each case clears the port, host, messages
        // and replies. Setting port.open to false lets the link open it again.
        live.reset();
        port.open = false;
        port.written.clear();
        host.calls.clear();
        messages.clear();
        amp.replies.clear();
        amp.standard(c.firmware, 2);
        amp.says("getnamea\r", "\x06");
        EXPECT_TRUE(link.openConnection());
        EXPECT_EQ(live.firmwareVersion, c.firmware);

        const std::vector<std::string> written = commands(port);
        // Only the commands after the HH probe are compared, so the reset writes before it do not
        // count.
        const auto probe = std::find(written.begin(), written.end(), "HH\r");
        ASSERT_NE(probe, written.end());
        EXPECT_EQ(std::vector<std::string>(probe + 1, written.end()), c.commands);

        EXPECT_EQ(host.statusTexts(), c.status);

        ASSERT_EQ(messages.size(), c.icon != 0 ? 1u : 0u);
        if (c.icon != 0) {
            EXPECT_EQ(icon(messages[0].style), c.icon);
            // The note names the version with four digits; the warning names none.
            EXPECT_EQ(messages[0].text.Contains(wxString::Format("firmware version %04d.", c.firmware)),
                      c.firmware < 300);
        }
    }
}

TEST_F(LinkTest, DraftOfTheSameModelStaysUnmodified)
{
    amp.standard(310, 10);
    amp.says("getnamea\r", "\x06");
    // The draft already has the amplifier's model 1, so it stays unmodified.
    draft.model = 1;
    EXPECT_TRUE(link.openConnection());
    EXPECT_FALSE(draft.modified);
}

TEST_F(LinkTest, AmplifierThatAnswersOnlyAt9600IsConnectedThere)
{
    amp.standard(260, 5);
    // FakeAmp answers only when the last opened settings are at 9600. The 57600 attempt meets
    // silence, and a second open at 9600 succeeds.
    amp.onlyAt = 9600;
    EXPECT_TRUE(link.openConnection());
    ASSERT_EQ(port.openedSettings.size(), 2u);
    EXPECT_EQ(port.openedSettings[0].baud, 57600);
    EXPECT_EQ(port.openedSettings[1].baud, 9600);
    EXPECT_EQ(link.connectionBaud, 9600);
}

TEST_F(LinkTest, PortThatCannotBeOpenedGivesOneMessageAndNoSecondAttempt)
{
    // With -1, OpenDevice fails and leaves the port closed. The link stops at once: one error box
    // and no 9600 attempt.
    port.openResult = -1;
    EXPECT_FALSE(link.openConnection());
    EXPECT_EQ(port.openedSettings.size(), 1u);
    EXPECT_EQ(link.connectionBaud, 57600);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Unable to open the serial port COM7");
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    EXPECT_EQ(host.panelCalls(), std::vector<std::string>{"setConnected(0)"});
    EXPECT_EQ(host.status, "Ready");
}

TEST_F(LinkTest, PortRefusingItsSettingsIsClosedAgain)
{
    // With -2, the scripted port reports failure yet stays open, so the port is closed only if the
    // link closes it.
    port.openResult = -2;
    EXPECT_FALSE(link.openConnection());
    EXPECT_FALSE(port.open);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(LinkTest, SilentDeviceIsReportedAfterBothRates)
{
    // Nothing answers at either rate. The link makes two opens, is left at 9600 and closes the
    // port, with one error box naming COM7.
    amp.alive = false;
    EXPECT_FALSE(link.openConnection());
    EXPECT_EQ(port.openedSettings.size(), 2u);
    EXPECT_EQ(link.connectionBaud, 9600);
    EXPECT_FALSE(port.open);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "The AMP response is not as expected.\nThe serial port is likely connected to an unexpected device, for "
              "example a Modem.\nPlease check if the serial port COM7 is indeed connected to an Quorvantis AMP\nwith "
              "firmware version FW V205 or newer.");
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
}

TEST_F(LinkTest, FailedReadAtConnectionClosesThePortAndKeepsTheDraft)
{
    // The delay reply cannot be parsed, so the connection fails after the names have been read.
    // The draft keeps model 0 and its unmodified flag.
    amp.standard(310, 300);
    amp.says("getnamea\r", "\x06");
    amp.says("delay\r", "garbage\r");
    draft.model = 0;
    EXPECT_FALSE(link.openConnection());
    EXPECT_FALSE(port.open);
    EXPECT_EQ(draft.model, 0);
    EXPECT_FALSE(draft.modified);
    EXPECT_EQ(host.panelCalls().back(), "setConnected(0)");
    EXPECT_FALSE(host.timerRunning);
}

TEST_F(LinkTest, ConnectingWhileConnectedDisconnectsAndResetsTheLiveDocumentFirst)
{
    amp.standard(310, 10);
    amp.says("getnamea\r", "Old\t0000\t0000\r\x06");
    ASSERT_TRUE(link.openConnection());
    ASSERT_EQ(live.dspsetup[0].filename, "Old.qds");

    // The second amplifier does not answer: nothing of the first may remain.
    amp.alive = false;
    host.calls.clear();
    // A second connect first disconnects and resets the live document. Even though the second
    // amplifier is silent, no setup name or firmware version of the first amplifier remains.
    EXPECT_FALSE(link.openConnection());
    EXPECT_EQ(host.panelCalls().front(), "setConnected(0)");
    EXPECT_EQ(live.dspsetup[0].filename, "");
    EXPECT_EQ(live.firmwareVersion, 0);
    EXPECT_FALSE(host.timerRunning);
}

// An amplifier that reports no name (below firmware 250, or when the read
// fails) never shows the name of the amplifier connected before it.
TEST_F(LinkTest, NextAmplifierWithoutANameShowsNoneOfThePrevious)
{
    struct Case
    {
        const char* what;
        int firmware;
        const char* nameReply;
    };
    // Firmware 240 never reads the name, although an nm reply is scripted. Firmware 310 receives
    // the name byte 0xE4, which is not read as a name.
    const Case cases[] = {{"firmware 240 reads no name", 240, "Stage left\r"},
                          {"a name that cannot be read", 310, "\xE4\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        amp.replies.clear();
        // Each round first connects a named amplifier, so that there is a name that could be left
        // behind.
        amp.standard(310, 2);
        amp.says("getnamea\r", "\x06");
        ASSERT_TRUE(link.openConnection());
        ASSERT_EQ(live.ampname, "Stage left");
        link.closeConnection();

        amp.standard(c.firmware, 2);
        // This replaces the nm reply that standard() has just set.
        amp.says("nm\r", c.nameReply);
        EXPECT_TRUE(link.openConnection());
        EXPECT_EQ(live.ampname, "");
        link.closeConnection();
    }
}

TEST_F(LinkTest, CloseConnectionDisconnectsInOrder)
{
    // The port is marked open by hand, so closing works without a connection. The two calls in
    // total show that no status text is written.
    port.open = true;
    link.closeConnection();
    EXPECT_FALSE(port.open);
    EXPECT_EQ(host.panelCalls(), (std::vector<std::string>{"setConnected(0)", "stopReceiveTimer"}));
    EXPECT_TRUE(host.calls.size() == 2u); // the status bar is not changed
}

TEST_F(LinkTest, HeartbeatKeepsAnAnsweringAmplifierAndDropsASilentOneQuietly)
{
    connectedAt(310);
    // An answering amplifier keeps the port open and the host untouched.
    link.heartbeat(false);
    EXPECT_TRUE(port.open);
    EXPECT_TRUE(host.calls.empty());

    amp.alive = false;
    // A silent amplifier is dropped the way closeConnection drops it, with no message box.
    link.heartbeat(false);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(host.panelCalls(), (std::vector<std::string>{"setConnected(0)", "stopReceiveTimer"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LinkTest, HeartbeatSendsNothingDuringAnUploadOrAnotherExchange)
{
    connectedAt(310);
    // With true, the tick writes nothing to the port.
    link.heartbeat(true);
    EXPECT_TRUE(port.written.empty());

    // A tick that comes while a command's message box is open: the command's
    // exchange still holds the link.
    amp.replies["mu1y\r"] = "wrong\r";
    bool probedInside = true;
    setMessageHook([&](const wxString&, long) {
        const size_t before = port.written.size();
        link.heartbeat(false);
        probedInside = port.written.size() != before;
        return wxOK;
    });
    link.sendMute(0, true);
    EXPECT_FALSE(probedInside);
    EXPECT_TRUE(port.open);
}

// Replies spoilt as a noisy line or a foreign device spoils them: bytes
// changed, lost or put in, a reply cut off, ACKs, CRs and NULs where they do
// not belong, at every firmware road.  Connect must end (the clock is
// virtual, so every wait passes at once) with the link free, the cursor
// restored, at most a few messages, and a live document within its limits,
// whatever it read.
TEST_F(LinkTest, SpoiltRepliesAtConnectionNeverFaultOrHang)
{
    std::mt19937 random(2026);
    auto below = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    // sizeof marks - 1 leaves out the literal's closing NUL but keeps the NUL inside the string as
    // a mark.
    const char marks[] = "\r\x06\t\0\xff\xe4=0123456789abcdefFWV-: ";
    // A reply takes zero to three changes: a character replaced, 1 to 8 characters erased (clipped
    // at the end), a run of one mark inserted, the text cut, or up to 19 characters doubled in
    // place. Because at may equal the size, every case also works at the end.
    auto spoil = [&](std::string text) {
        for (int change = below(4); change > 0; --change) {
            size_t at = below(text.size() + 1);
            switch (below(5)) {
            case 0:
                if (at < text.size())
                    text[at] = marks[below(sizeof marks - 1)];
                break;
            case 1:
                text.erase(at, 1 + below(8));
                break;
            case 2:
                text.insert(at, 1 + below(6), marks[below(sizeof marks - 1)]);
                break;
            case 3:
                text.resize(at);
                break;
            default:
                text.insert(at, text.substr(at, below(20)));
                break;
            }
        }
        return text;
    };
    // These values lie on both sides of the 250 and 300 thresholds, plus one far below them.
    const int firmwares[] = {200, 249, 250, 299, 300, 310};
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        live.reset();
        draft.reset();
        live.port = draft.port = "com1";
        messages.clear();
        // The clock, port, amplifier, host and link are new each round, so no queued byte or link
        // state carries over. Only the fixture's live and draft documents are shared, and those
        // are reset above.
        VirtualClock c;
        ScriptedPort p(c);
        FakeAmp a(p);
        RecordingHost h;
        CAmpLink l(p, h, c, live, draft);
        // One round in three asks for 300 setups, the others for 10.
        a.standard(firmwares[below(6)], below(3) == 0 ? 300 : 10);
        a.says("getnamea\r", "Intro\t1a2b\tffff\r\t0000\t0000\r\x06");
        a.says("getname001\r", "Intro\r");
        // Each scripted reply is spoilt with chance one in three. The HH and reset answers are
        // built inside FakeAmp::answer and stay intact.
        for (auto& reply : a.replies)
            if (below(3) == 0)
                reply.second = spoil(reply.second);
        // In a quarter of the rounds no ACK follows any reply, even from firmware 250.
        if (below(4) == 0)
            a.ack = false;
        l.openConnection();
        // Whatever was read, the cursor and the link are freed, and the live document's counts
        // stay within CDocument's limits.
        EXPECT_EQ(h.busy, 0);
        EXPECT_FALSE(l.isBusy());
        EXPECT_GE(live.numberOfDspSetups, 0);
        EXPECT_LE(live.numberOfDspSetups, +CDocument::maxDspSetups);
        EXPECT_GE(live.activedspsetup, -1);  // the amplifier's number is not held against its setup count
        EXPECT_GE(live.numberOfChannels, 1);
        EXPECT_LE(live.numberOfChannels, +CDocument::maxChannels);
        EXPECT_TRUE(std::isfinite(live.temperature));
        // A connect shows at most four message boxes.
        EXPECT_LE(messages.size(), 4u);
        l.closeConnection();
    }
}

} // namespace
