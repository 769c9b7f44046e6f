// The set commands: the bytes on the wire, the live document changed only on
// a confirmed echo, the status bar texts, and closed ports.
#include "link_fixture.h"

#include <functional>

namespace {

// Each case names the firmware to connect at, the call to make on the link and the exact bytes it
// must write, ending with the carriage return every command carries.
TEST_F(LinkTest, SetCommandsWriteTheirExactText)
{
    struct Case
    {
        const char* name;
        int firmware;
        std::function<void(CAmpLink&)> run;
        std::string wire;
    };
    // Indices are zero-based in the calls and one-based on the wire: channel 1 writes "delayo2",
    // setup 0 writes "dspon001" and setup 4 writes "setname005". Temperatures go to the nearest
    // degree, so 19.4 gives 019, 19.5 gives 020 and -0.4 still gives 000, while the two negative
    // rows pin the wire values 251 and 250. Non-ASCII names go out as UTF-8, and at firmware 249
    // sendSetName writes nothing yet returns true.
    const Case cases[] = {
        {"output delay of channel 2", 310,
         [](CAmpLink& l) { l.sendDelay(1, true, CChannel::tick2meter(1234, wxGetApp().speedOfSound())); },
         "delayo201234\r"},
        {"input delay of channel 1", 310, [](CAmpLink& l) { l.sendDelay(0, false, 0.0); }, "delayi100000\r"},
        {"largest delay", 310,
         [](CAmpLink& l) { l.sendDelay(3, true, CChannel::tick2meter(32751, wxGetApp().speedOfSound())); },
         "delayo432751\r"},
        {"temperature 19.0", 310, [](CAmpLink& l) { l.sendDelayTemperature(19.0); }, "delayt019\r"},
        {"temperature 19.4", 310, [](CAmpLink& l) { l.sendDelayTemperature(19.4); }, "delayt019\r"},
        {"temperature 19.5", 310, [](CAmpLink& l) { l.sendDelayTemperature(19.5); }, "delayt020\r"},
        {"temperature -0.4", 310, [](CAmpLink& l) { l.sendDelayTemperature(-0.4); }, "delayt000\r"},
        {"temperature -5.0", 310, [](CAmpLink& l) { l.sendDelayTemperature(-5.0); }, "delayt251\r"},
        {"temperature -5.5", 310, [](CAmpLink& l) { l.sendDelayTemperature(-5.5); }, "delayt250\r"},
        {"bypass", 310, [](CAmpLink& l) { l.sendDspon(-1); }, "dspoff\r"},
        {"activate setup 1", 310, [](CAmpLink& l) { l.sendDspon(0); }, "dspon001\r"},
        {"clear setup 5", 250, [](CAmpLink& l) { l.sendSetName(4, L""); }, "setname005=\r"},
        {"name setup 12", 310, [](CAmpLink& l) { l.sendSetName(11, L"Gro\u00DFe Halle"); },
         "setname012=Gro\xC3\x9F" "e Halle\r"},
        {"no setup names below 250", 249, [](CAmpLink& l) { EXPECT_TRUE(l.sendSetName(4, L"x")); }, ""},
        {"mute channel 3", 310, [](CAmpLink& l) { l.sendMute(2, true); }, "mu3y\r"},
        {"unmute channel 1", 310, [](CAmpLink& l) { l.sendMute(0, false); }, "mu1n\r"},
        {"power on", 310, [](CAmpLink& l) { l.sendPwr(true); }, "pwryy\r"},
        {"power off", 310, [](CAmpLink& l) { l.sendPwr(false); }, "pwrnn\r"},
        {"amplifier name", 310, [](CAmpLink& l) { l.sendAmpname(wxString::FromUTF8("B\xC3\xBChne 1")); },
         "nm=B\xC3\xBChne 1\r"},
        {"reset delays", 310, [](CAmpLink& l) { EXPECT_TRUE(l.sendDelayres()); }, "delayres\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are emptied for each case, so the checks below see only that case's bytes and
        // messages; connectedAt then sets the firmware the row asks for.
        messages.clear();
        port.written.clear();
        connectedAt(c.firmware);
        c.run(link);
        EXPECT_EQ(port.wire(), c.wire);
        // A set command that succeeds shows no message box and leaves the busy count back at zero.
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(host.busy, 0);
    }
}

// The fixture's amplifier confirms every call here, so the live document takes each new value and
// the status bar counts channels from one; power changes only the status text.
TEST_F(LinkTest, ConfirmedSetCommandsChangeTheLiveDocumentAndStatus)
{
    connectedAt(310);
    const double metres = CChannel::tick2meter(1234, wxGetApp().speedOfSound());
    link.sendDelay(1, true, metres);
    EXPECT_EQ(live.channel[1].delayDAY, metres);
    EXPECT_EQ(host.status, "New delay for channel 2 output transfered to AMP");
    link.sendDelay(0, false, metres);
    EXPECT_EQ(live.channel[0].delayXLR, metres);
    EXPECT_EQ(host.status, "New delay for channel 1 input transfered to AMP");

    link.sendMute(2, true);
    EXPECT_TRUE(live.channel[2].muted);
    EXPECT_EQ(host.status, "Channel 3 muted");
    link.sendMute(2, false);
    EXPECT_EQ(host.status, "Channel 3 unmuted");

    link.sendPwr(true);
    EXPECT_EQ(host.status, "Switch power to ON");
    EXPECT_FALSE(live.powerOn); // the panel keeps the power state

    live.modified = false;
    EXPECT_TRUE(link.sendDelayTemperature(-5.0));
    EXPECT_EQ(live.temperature, -5.0);
    EXPECT_TRUE(live.modified);

    live.modified = false;
    // Starting from setup 3 shows that bypass (-1) overwrites the active setup, and that
    // activation adds no panel call beyond setConnected(1).
    live.activedspsetup = 3;
    EXPECT_TRUE(link.sendDspon(-1));
    EXPECT_EQ(live.activedspsetup, -1);
    EXPECT_TRUE(live.modified);
    EXPECT_EQ(host.status, "DSP Activation changed");
    EXPECT_EQ(host.panelCalls(), std::vector<std::string>{"setConnected(1)"});

    live.channel[1].delayXLR = 3.0;
    // With numberOfChannels at 2, delayres clears indices 0 and 1 only; the value planted in
    // channel 3 shows that the reset stops at that count.
    live.numberOfChannels = 2;
    live.channel[3].delayXLR = 4.0;
    EXPECT_TRUE(link.sendDelayres());
    EXPECT_EQ(live.channel[1].delayXLR, 0.0);
    EXPECT_EQ(live.channel[3].delayXLR, 4.0); // beyond the channels in use
}

// The scripted amplifier answers each of these four commands with a different echo, so every call
// must leave its live field as it was and either report "Not connected to AMP" or return false.
TEST_F(LinkTest, WrongEchoLeavesTheLiveDocumentAsItWas)
{
    connectedAt(310);
    amp.whole("mu1y\r", "mu1n\r");
    amp.whole("delayo100096\r", "delayo100097\r");
    amp.whole("dspon002\r", "dspon003\r");
    amp.whole("delayt019\r", "delayt018\r");

    link.sendMute(0, true);
    EXPECT_FALSE(live.channel[0].muted);
    EXPECT_EQ(host.status, "Not connected to AMP");

    link.sendDelay(0, true, CChannel::tick2meter(96, wxGetApp().speedOfSound()));
    EXPECT_EQ(live.channel[0].delayDAY, 0.0);
    EXPECT_EQ(host.status, "Not connected to AMP");

    live.activedspsetup = -1;
    EXPECT_FALSE(link.sendDspon(1));
    EXPECT_EQ(live.activedspsetup, -1);

    live.temperature = 25.0;
    EXPECT_FALSE(link.sendDelayTemperature(19.0));
    EXPECT_EQ(live.temperature, 25.0);

    // Five messages: one mismatch for each of the four commands, plus the write error that follows
    // the activation's mismatch, which shifts the later indices by one.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].text, "The response \"mu1n\r\" ist not the expected \"mu1y\r\"");
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
    EXPECT_EQ(messages[3].text, "Error writing to the serial port"); // after the activation's mismatch
    EXPECT_EQ(icon(messages[3].style), wxICON_EXCLAMATION);
    // None of the failed commands makes a panel call.
    EXPECT_TRUE(host.panelCalls().empty());
}

// The port is never opened here, and each command reacts in its own way: power stays silent with
// no host call at all, mute, delay and activation report "Not connected to AMP", and reset and
// temperature only return false.
TEST_F(LinkTest, ClosedPortIsReportedAsEachCommandRequires)
{
    live.firmwareVersion = 310;
    link.sendPwr(true);
    EXPECT_TRUE(host.calls.empty());
    link.sendMute(1, true);
    EXPECT_EQ(host.status, "Not connected to AMP");
    host.status.clear();
    link.sendDelay(1, true, 1.0);
    EXPECT_EQ(host.status, "Not connected to AMP");
    host.status.clear();
    EXPECT_FALSE(link.sendDspon(0));
    EXPECT_EQ(host.status, "Not connected to AMP");
    host.status.clear();
    EXPECT_FALSE(link.sendDelayres());
    EXPECT_FALSE(link.sendDelayTemperature(19.0));
    EXPECT_TRUE(host.status.empty());
    EXPECT_TRUE(messages.empty());

    // The name commands do not test the port: their write fails.
    EXPECT_FALSE(link.sendSetName(0, L"A"));
    link.sendAmpname("B");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Error writing to the serial port");
    EXPECT_EQ(messages[1].text, "Error writing to the serial port");
    EXPECT_EQ(host.busy, 0);
}

// 32752 ticks is one past the largest delay, whose 32751 ticks are still sent in the first test,
// and a negative distance is refused as well; neither call reaches the port.
TEST_F(LinkTest, DelayBeyondTheLargestIsNotSent)
{
    connectedAt(310);
    link.sendDelay(0, true, CChannel::tick2meter(32752, wxGetApp().speedOfSound()));
    link.sendDelay(0, true, -1.0);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(host.status, "Not connected to AMP");
}

// The speed of sound follows draft.temperature, so the conversion from ticks to metres and back is
// checked at four temperatures, on every seventh tick up to maxTicks, and must give back the same
// ticks each time.
TEST_F(LinkTest, DelayReadFromTheAmplifierIsSentBackWithTheSameTicks)
{
    connectedAt(310);
    for (const double celsius : {19.0, -20.0, 0.0, 37.5}) {
        draft.temperature = celsius;
        const double speed = wxGetApp().speedOfSound();
        for (int ticks = 0; ticks <= CChannel::maxTicks; ticks += 7) {
            int back = -1;
            ASSERT_TRUE(CChannel::meter2tick(CChannel::tick2meter(ticks, speed), speed, &back))
                << ticks << " at " << celsius;
            ASSERT_EQ(back, ticks) << " at " << celsius;
        }
    }
    draft.temperature = 19.0;
    int ticks = 0;
    const double speed = wxGetApp().speedOfSound();
    // Nine tenths of a tick added on top of 100 ticks must still come back as 100, not 101.
    ASSERT_TRUE(
        CChannel::meter2tick(CChannel::tick2meter(100, speed) + 0.9 * CChannel::tick2meter(1, speed), speed, &ticks));
    EXPECT_EQ(ticks, 100); // genuinely fractional values are still truncated
}

// At firmware 290, two delays must move the fake clock on by at least 1000, half a second each,
// while at 300 a single delay stays under 100, so the pause applies at 290 but not at 300.
TEST_F(LinkTest, OldFirmwareNeedsHalfASecondAfterEachDelay)
{
    connectedAt(290);
    link.sendDelay(0, true, 1.0);
    link.sendDelay(1, true, 1.0);
    EXPECT_GE(clock.now, 1000);

    // The clock is reset before reconnecting, so time from the first half cannot count toward the
    // second check.
    clock.now = 0;
    connectedAt(300);
    link.sendDelay(0, true, 1.0);
    EXPECT_LT(clock.now, 100);
}

// A confirmed activation of setup 4 still moves the clock on by at least 500 and sets
// activedspsetup to 4.
TEST_F(LinkTest, ActivationPausesHalfASecondWhateverTheOutcome)
{
    connectedAt(310);
    EXPECT_TRUE(link.sendDspon(4));
    EXPECT_GE(clock.now, 500);
    EXPECT_EQ(live.activedspsetup, 4);
}

// Carriage return, tab, line feed and control code 3 must each stop both name commands before any
// byte is written; without that, the first name would put a second command line on the wire after
// its carriage return.
TEST_F(LinkTest, NamesWithControlCharactersNeverReachTheWire)
{
    connectedAt(310);
    const wchar_t* const names[] = {L"A\rdelayres", L"tab\there", L"line\n", L"etx\x03"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(wxString(name).ToStdString());
        messages.clear();
        EXPECT_FALSE(link.sendSetName(0, name));
        link.sendAmpname(name);
        EXPECT_TRUE(port.written.empty());
        // Each name gives two messages, one per command, and the first of them carries the error
        // icon.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    }
}

} // namespace
