// The whole connection road against the simulator: command order, the live
// document filled, the draft brought in line, the fall-back rate, and the ways
// a connection fails.
#include "ampsim_link.h"

namespace {

// After the probe, firmware 310 asks in a fixed order for status, version, setup count, name, all
// setup names at once, delays and power. The V0150 model becomes live.model 1 with 10 setups, and
// the draft, set to model 2, is switched to 1 and marked modified. The first rate tried, 57600, is
// the one kept.
TEST_F(AmpSimLinkTest, ConnectionAtFirmware310ReadsEverythingInOneGo)
{
    start("--firmware 310 --model V0150");
    draft.model = 2;
    draft.modified = false;
    ASSERT_TRUE(link.openConnection());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(commandsAfterProbe(),
              (std::vector<std::string>{"status", "version", "getnsu", "nm", "getnamea", "delay", "pwr?"}));
    EXPECT_EQ(live.firmwareVersion, 310);
    EXPECT_EQ(live.model, 1);
    EXPECT_EQ(live.numberOfDspSetups, 10);
    EXPECT_EQ(live.activedspsetup, -1);
    EXPECT_EQ(live.numberOfChannels, 4);
    EXPECT_EQ(live.temperature, 19.0);
    EXPECT_FALSE(live.powerOn);
    EXPECT_EQ(live.port, wxString(sim->port()));
    EXPECT_EQ(link.connectionBaud, 57600);
    EXPECT_EQ(draft.model, 1);
    EXPECT_TRUE(draft.modified);
    EXPECT_EQ(draft.numberOfDspSetups, 10);
    // A successful connection leaves the receive timer running and the status at "Ready".
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.status, "Ready");
}

TEST_F(AmpSimLinkTest, ConnectionReadsStateNamesAndDelaysFromTheAmplifier)
{
    // The simulator reads this state file by its Unix path, while the test writes it through the
    // Z: drive, the same file as Wine sees it.
    const std::string state = std::string(QV_WINEPREFIX_UNIX) + "/" + logName + ".state";
    {
        FILE* f = std::fopen(("Z:" + state).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Ticks 96 and 32751 should come back as metres on input and output. "active 2" lands as
        // activedspsetup 1, and "setup 2" as dspsetup[1], with ".qds" added to its name and its
        // two hex fields as the CRC halves. Temperature 251 reads back as -5.0, the same value the
        // set test sends as 251.
        std::fputs("name Hall B\nactive 2\npower on\ntemperature 251\n"
                   "channel 1 in 96 out 0 mute n\nchannel 2 in 0 out 32751 mute n\n"
                   "setup 2 1a2b ffff Intro\n",
                   f);
        std::fclose(f);
    }
    start("--firmware 310 --model V0100 --state " + state);
    draft.model = 0;
    draft.modified = false;
    ASSERT_TRUE(link.openConnection());
    EXPECT_EQ(live.ampname, "Hall B");
    EXPECT_EQ(live.activedspsetup, 1);
    EXPECT_TRUE(live.powerOn);
    EXPECT_EQ(live.temperature, -5.0);
    EXPECT_NEAR(live.channel[0].delayXLR, CChannel::tick2meter(96, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_NEAR(live.channel[1].delayDAY, CChannel::tick2meter(32751, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_EQ(live.dspsetup[1].filename, "Intro.qds");
    EXPECT_EQ(live.dspsetup[1].crcLower, 0x1a2b);
    EXPECT_EQ(live.dspsetup[1].crcUpper, 0xffff);
    EXPECT_EQ(live.dspsetup[0].filename, "");
    // Model V0100 gives 5 setups, and the draft, already model 0, is left unmodified.
    EXPECT_EQ(live.numberOfDspSetups, 5);
    EXPECT_FALSE(draft.modified); // same model
    // Only the last three panel calls are fixed: connected, receive timer started, then a scroll
    // to the active setup.
    const std::vector<std::string> tail = {"setConnected(1)", "startReceiveTimer", "scrollLiveToSetup(1)"};
    const std::vector<std::string> calls = host.panelCalls();
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), tail);
}

// Firmware 260 sends no getnamea, so it asks getname001 to getname005, one for each setup of this
// model, and sends no pwr?; it still connects, but shows one warning naming the firmware as 0260.
TEST_F(AmpSimLinkTest, ConnectionAtFirmware260ReadsNamesOneByOne)
{
    start("--firmware 260 --model V0100 --name Foyer");
    ASSERT_TRUE(link.openConnection());
    EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"status", "version", "getnsu", "nm", "getname001",
                                                              "getname002", "getname003", "getname004",
                                                              "getname005", "delay"}));
    EXPECT_EQ(live.firmwareVersion, 260);
    EXPECT_EQ(live.ampname, "Foyer");
    ASSERT_EQ(messages.size(), 1u); // the note about newer firmware
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
    EXPECT_TRUE(messages[0].text.Contains("firmware version 0260"));
}

// Firmware 240 sends neither getnsu nor nm; dldsetup6 and n take their place, and V0150 is still
// recognised as model 1 with 10 setups.
TEST_F(AmpSimLinkTest, ConnectionAtFirmware240ProbesTheModel)
{
    start("--firmware 240 --model V0150");
    ASSERT_TRUE(link.openConnection());
    EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"status", "version", "dldsetup6", "n", "delay"}));
    EXPECT_EQ(live.firmwareVersion, 240);
    EXPECT_EQ(live.model, 1);
    EXPECT_EQ(live.numberOfDspSetups, 10);
    EXPECT_EQ(messages.size(), 1u); // the note about newer firmware, nothing else
}

// The simulator answers only at 9600, so the attempt at 57600 fails without a message and the
// second rate is kept in connectionBaud.
TEST_F(AmpSimLinkTest, AmplifierAt9600IsFoundOnTheSecondAttempt)
{
    start("--firmware 310 --model V0100 --baud 9600");
    ASSERT_TRUE(link.openConnection());
    EXPECT_EQ(link.connectionBaud, 9600);
    EXPECT_TRUE(messages.empty());
}

// A port that cannot be opened stops the connection before any change of rate, so connectionBaud
// stays at 57600 and only the open error is shown.
TEST_F(AmpSimLinkTest, PortThatCannotBeOpenedGivesExactlyOneMessage)
{
    host.portBox = "COM99";
    EXPECT_FALSE(link.openConnection());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Unable to open the serial port COM99");
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    EXPECT_EQ(link.connectionBaud, 57600);
    EXPECT_FALSE(serial.IsOpen());
}

// A device that never answers is tried at both rates, so connectionBaud ends at 9600; a single
// message follows the last try, and the panel is told it is disconnected.
TEST_F(AmpSimLinkTest, SilentDeviceIsNotAnAmplifierAtEitherRate)
{
    start("--silent");
    EXPECT_FALSE(link.openConnection());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith("The AMP response is not as expected.\n"));
    EXPECT_TRUE(messages[0].text.Contains("serial port " + sim->port() + " is indeed connected to an Quorvantis AMP"));
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    EXPECT_EQ(link.connectionBaud, 9600);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(host.panelCalls(), std::vector<std::string>{"setConnected(0)"});
}

// A modem's reply gets its own message instead of the general one about an unexpected response.
TEST_F(AmpSimLinkTest, ModemIsReportedAsAModem)
{
    start("--modem");
    EXPECT_FALSE(link.openConnection());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The serial port " + sim->port() + " seems to be connected to a modem, not to an Quorvantis AMP");
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    EXPECT_FALSE(serial.IsOpen());
}

// While the simulator runs, a heartbeat keeps the port open. Once the simulator is stopped, the
// heartbeat closes the port, marks the panel disconnected and stops the receive timer, all without
// a message.
TEST_F(AmpSimLinkTest, HeartbeatClosesTheLinkSilentlyWhenTheAmplifierIsGone)
{
    start("--firmware 310 --model V0100");
    ASSERT_TRUE(link.openConnection());
    link.heartbeat(false);
    EXPECT_TRUE(serial.IsOpen());

    ASSERT_TRUE(sim->stop());
    host.calls.clear();
    link.heartbeat(false);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(host.panelCalls(), (std::vector<std::string>{"setConnected(0)", "stopReceiveTimer"}));
    EXPECT_TRUE(messages.empty());
}

} // namespace
