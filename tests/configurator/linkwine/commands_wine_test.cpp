// Every set command against the simulator: the bytes on the wire, the live
// document changed only on a confirmed echo, and the status bar texts.
#include "ampsim_link.h"

namespace {

// Runs every set command once on a connected amplifier (the amplifier name
// only where the live panel offers it, from firmware 250 on).
void runEverySetCommand(CAmpLink& link, int firmware)
{
    link.sendDelay(1, true, CChannel::tick2meter(1234, wxGetApp().speedOfSound()));
    link.sendDelay(0, false, 0.0);
    link.sendDelayTemperature(-5.0);
    link.sendMute(2, true);
    link.sendPwr(true);
    link.sendDspon(0);
    link.sendDspon(-1);
    link.sendSetName(4, L"Intro");
    if (firmware >= 250)
        link.sendAmpname("Stage");
    link.sendDelayres();
}

class SetCommandsTest : public AmpSimLinkTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SetCommandsTest, EveryCommandReachesTheAmplifierExactly)
{
    const int firmware = GetParam();
    start("--firmware " + std::to_string(firmware) + " --model V0100");
    ASSERT_TRUE(link.openConnection());
    messages.clear();
    const size_t before = received().size();

    runEverySetCommand(link, firmware);

    std::string expected = "delayo201234\rdelayi100000\rdelayt251\rmu3y\rpwryy\rdspon001\rdspoff\r";
    if (firmware >= 250)
        expected += "setname005=Intro\rnm=Stage\r";
    expected += "delayres\r";
    // The set commands are each written once, with nothing in between.
    std::string sent = received().substr(before);
    EXPECT_EQ(sent, expected);
    for (const auto& m : messages)
        ADD_FAILURE() << m.text;

    EXPECT_NEAR(live.channel[1].delayDAY, 0.0, 1e-12); // reset by the last command
    EXPECT_EQ(live.temperature, -5.0);
    EXPECT_TRUE(live.channel[2].muted);
    EXPECT_EQ(live.activedspsetup, -1);
    EXPECT_EQ(host.status, "DSP Activation changed");
}

INSTANTIATE_TEST_SUITE_P(Firmware, SetCommandsTest, ::testing::Values(240, 310));

TEST_F(AmpSimLinkTest, ConfirmedCommandsReportInTheStatusBar)
{
    start("--firmware 310 --model V0100");
    ASSERT_TRUE(link.openConnection());
    const double metres = CChannel::tick2meter(1234, wxGetApp().speedOfSound());
    link.sendDelay(1, true, metres);
    EXPECT_EQ(host.status, "New delay for channel 2 output transfered to AMP");
    EXPECT_EQ(live.channel[1].delayDAY, metres);
    link.sendMute(0, true);
    EXPECT_EQ(host.status, "Channel 1 muted");
    link.sendPwr(false);
    EXPECT_EQ(host.status, "Switch power to OFF");
    EXPECT_TRUE(messages.empty());

    link.closeConnection();
    link.sendMute(0, false);
    EXPECT_EQ(host.status, "Not connected to AMP");
    EXPECT_TRUE(live.channel[0].muted);
}

TEST_F(AmpSimLinkTest, WrongEchoIsReportedAndChangesNothing)
{
    start("--firmware 310 --model V0100 --wrong-echo mu");
    ASSERT_TRUE(link.openConnection());
    link.sendMute(2, true);
    EXPECT_FALSE(live.channel[2].muted);
    EXPECT_EQ(host.status, "Not connected to AMP");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The response \"mu3y?\r\" ist not the expected \"mu3y\r\"");
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
    // The link stays in step: the next command is answered as usual.
    link.sendPwr(true);
    EXPECT_EQ(host.status, "Switch power to ON");
}

} // namespace
