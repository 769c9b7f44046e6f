// The order of a whole run: the active setup first, its activation, the
// delays and the temperature, then the other setups; and where a failure or a
// cancel ends it.
#include "upload_fixture.h"

#include "setupfile.h"

#include <algorithm>
#include <limits>

namespace {

// Adds helpers that split what the scripted amplifier received into the setup transfers and the
// remaining commands.
class RunTest : public UploadTest
{
protected:
    // Slots with a container of their own ("s<slot>.qds").
    void containers(std::initializer_list<int> slots)
    {
        // Each container gets 8 tokens per part and the slot as its seed, so the contents differ
        // from slot to slot.
        for (int slot : slots)
            draft.dspsetup[slot].filename = container(wxString::Format("s%d", slot), 8, slot);
    }

    // The commands other than those of the setup transfers themselves.
    std::vector<std::string> runCommands() const
    {
        std::vector<std::string> out;
        for (const std::string& c : commands())
            if (c.compare(0, 8, "dldsetup") != 0 && c != "y" && c.compare(0, 7, "setname") != 0)
                out.push_back(c);
        return out;
    }
    // The setups transferred, 1-based, in order (one entry per setup).
    std::vector<int> setupsSent() const
    {
        std::vector<int> out;
        // Each setup arrives as two parts, data and prog, so every second part gives one setup.
        // For example, parts for 3,3,1,1,5,5 give {3,1,5}.
        for (size_t i = 0; i + 1 < uploadAmp.parts.size(); i += 2)
            out.push_back(uploadAmp.parts[i].setup);
        return out;
    }
};

TEST_F(RunTest, ActiveSetupFirstThenActivationDelaysTemperatureAndTheOthers)
{
    containers({0, 2, 4});
    draft.activedspsetup = 2;
    draft.channel[0].delayXLR = 1.0;  // 280 ticks
    draft.channel[1].delayDAY = 3.43; // 960 ticks at 19 degrees; the draft's temperature counts
    draft.temperature = 19.0;
    RecordingUpload& u = start(3);
    u.sendSetups(host);

    // The active slot 2 goes first as setup 3; slots 0 and 4 follow in slot order.
    EXPECT_EQ(setupsSent(), (std::vector<int>{3, 1, 5}));
    // Each of the four channels gets both an output and an input delay, zero where the draft has
    // none. The XLR delay lands on input 1 and the DAY delay on output 2.
    EXPECT_EQ(runCommands(), (std::vector<std::string>{"dspon003", "delayo100000", "delayi100280", "delayo200960",
                                                        "delayi200000", "delayo300000", "delayi300000", "delayo400000",
                                                        "delayi400000", "delayt019"}));
    // The panel shows the amplifier as connected and scrolls to the active setup only after
    // activation, and before the other setups are sent.
    EXPECT_EQ(host.panelCalls(), (std::vector<std::string>{"beginLiveUpload", "liveFileUploaded(2,1)",
                                                            "setConnected(1)", "scrollLiveToSetup(2)",
                                                            "liveFileUploaded(0,1)", "liveFileUploaded(4,1)",
                                                            "endLiveUpload"}));
    // The file index advances by two per setup, so three setups end at 6.
    EXPECT_EQ(u.fileIndex, 6);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(live.activedspsetup, 2);
}

TEST_F(RunTest, ActivationAndDelaysDependOnTheActiveSetupAndTheAmplifier)
{
    struct Case
    {
        const char* name;
        int active;
        bool activeHasContainer;
        int firmware;
        int liveChannels;
        std::vector<std::string> commands;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {"no active setup: bypass, no delays", -1, false, 310, 4, {"dspoff"}, {1, 2}},
        {"active setup without a container is activated", 3, false, 310, 4,
         {"dspon004", "delayo100000", "delayi100000", "delayo200000", "delayi200000", "delayo300000",
          "delayi300000", "delayo400000", "delayi400000", "delayt019"}, {1, 2}},
        {"an amplifier with two channels", 0, true, 310, 2,
         {"dspon001", "delayo100000", "delayi100000", "delayo200000", "delayi200000", "delayt019"}, {1, 2}},
        {"below firmware 300 no temperature", 1, true, 299, 1, {"dspon002", "delayo100000", "delayi100000"}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each table row starts from a fresh fixture, so commands and parts from earlier rows do
        // not leak into later ones.
        nextCase();
        // The firmware decides whether the temperature is sent: the 299 row has no delayt.
        connectedAt(c.firmware);
        // Delay commands are sent only for the channels the live amplifier has: two channels give
        // two pairs and one channel gives one pair.
        live.numberOfChannels = c.liveChannels;
        draft.temperature = 19.0;
        containers({0, 1});
        draft.activedspsetup = c.active;
        // Removing the filename leaves the active slot with nothing to transfer, yet the setup is
        // still activated.
        if (c.active >= 0 && !c.activeHasContainer)
            draft.dspsetup[c.active].filename.clear();
        start(2).sendSetups(host);
        EXPECT_EQ(runCommands(), c.commands);
        EXPECT_EQ(setupsSent(), c.sent);
        EXPECT_TRUE(messages.empty()) << messages.front().text;
    }
}

TEST_F(RunTest, UpdateWithNothingChangedSendsOnlyActivationDelaysAndTemperature)
{
    containers({0, 1});
    draft.activedspsetup = 1;
    draft.temperature = 19.0;
    // The live document gets the same names and CRCs as the draft containers, so an upload of
    // modified setups only finds nothing changed.
    for (int slot : {0, 1}) {
        const QdsContents contents = readSetupContainer(draft.dspsetup[slot].filename);
        live.dspsetup[slot].filename = wxString::Format("s%d.qds", slot);
        live.dspsetup[slot].crcUpper = contents.crcUpper;
        live.dspsetup[slot].crcLower = contents.crcLower;
    }
    RecordingUpload& u = start(2, true);
    u.sendSetups(host);
    // No part is transferred at all, yet the file index still counts two per setup and ends at 4.
    EXPECT_TRUE(uploadAmp.parts.empty());
    EXPECT_EQ(commands().front(), "dspon002");
    EXPECT_EQ(commands().back(), "delayt019");
    EXPECT_EQ(u.fileIndex, 4);
    EXPECT_TRUE(u.progress.empty()); // the gauge stays at 0
}

TEST_F(RunTest, AFailureOrACancelEndsTheRunAfterTheCurrentSetup)
{
    struct Case
    {
        const char* name;
        std::function<void(RecordingUpload&)> arrange;
        std::vector<std::string> commands;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {"the active setup fails: nothing activated",
         [this](RecordingUpload&) { draft.dspsetup[1].filename = folder.file("gone.qds"); }, {}, {}},
        {"cancel during the active setup: no activation",
         [](RecordingUpload& u) { u.onYield = [&u] { u.cancelled = true; }; }, {}, {2}},
        {"activation refused: no other setup",
         [this](RecordingUpload&) { amp.whole("dspon002\r", "dspon002?\r"); }, {"dspon002"}, {2}},
        {"temperature refused: no other setup",
         [this](RecordingUpload&) { amp.whole("delayt019\r", "delayt0\r"); },
         {"dspon002", "delayo100000", "delayi100000", "delayo200000", "delayi200000", "delayo300000", "delayi300000",
          "delayo400000", "delayi400000", "delayt019"}, {2}},
        {"a later setup fails: the rest is not sent",
         [this](RecordingUpload&) { draft.dspsetup[0].filename = folder.file("gone.qds"); },
         {"dspon002", "delayo100000", "delayi100000", "delayo200000", "delayi200000", "delayo300000", "delayi300000",
          "delayo400000", "delayi400000", "delayt019"}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        draft.temperature = 19.0;
        containers({0, 1, 2});
        draft.activedspsetup = 1;
        RecordingUpload& u = start(3);
        c.arrange(u);
        u.sendSetups(host);
        EXPECT_EQ(runCommands(), c.commands);
        EXPECT_EQ(setupsSent(), c.sent);
        // In no row does setup 3 (slot 2) get as far as its setname command.
        EXPECT_EQ(std::count(uploadAmp.commands.begin(), uploadAmp.commands.end(), "setname003=\r"), 0);
    }
}

TEST_F(RunTest, DelaysThatCannotBeConvertedAreNamedInOneMessageWhenTheRunEnds)
{
    containers({0, 1});
    draft.activedspsetup = 0;
    draft.temperature = 19.0;
    draft.channel[1].delayDAY = -0.5; // negative
    draft.channel[2].delayXLR = 1e6;  // beyond the largest delay
    draft.channel[3].delayDAY = std::numeric_limits<double>::quiet_NaN();
    // The hook records what had been sent, and the last panel call, at the moment the message is
    // shown.
    size_t commandsWhenShown = 0;
    std::string panelWhenShown;
    setMessageHook([&](const wxString& text, long style) {
        messages.push_back({text, style});
        commandsWhenShown = uploadAmp.commands.size();
        panelWhenShown = host.panelCalls().back();
        return wxOK;
    });
    start(2).sendSetups(host);

    // The three bad delays are left out: output 2, input 3 and output 4. The other commands still
    // go out in their usual order.
    EXPECT_EQ(runCommands(), (std::vector<std::string>{"dspon001", "delayo100000", "delayi100000", "delayi200000",
                                                        "delayo300000", "delayi400000", "delayt019"}));
    EXPECT_EQ(setupsSent(), (std::vector<int>{1, 2})); // the run goes on
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "These delays cannot be converted for the amplifier and were not sent:\n"
                                "Channel 2 output\nChannel 3 input\nChannel 4 output");
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
    // The message is shown only after the last command of the run.
    EXPECT_EQ(commandsWhenShown, uploadAmp.commands.size()); // after the last setup
    EXPECT_EQ(panelWhenShown, "endLiveUpload");              // over the live face as the run left it
}

TEST_F(RunTest, OnlyAnActiveSetupTheAmplifierHoldsCanBeUploaded)
{
    struct Case
    {
        int setups;
        int active;
        bool allowed;
    };
    // An index is allowed when it is -1 or from 0 up to one below the setup count. The 1200/1000
    // row shows index 1000 refused even when more setups exist.
    const Case cases[] = {{5, -1, true},     {5, 0, true},       {5, 4, true},         {5, 5, false},
                          {5, 8, false},     {5, -2, false},     {300, 299, true},     {300, 300, false},
                          {1000, 999, true}, {1200, 1000, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " of " << c.setups);
        messages.clear();
        draft.numberOfDspSetups = c.setups;
        draft.activedspsetup = c.active;
        EXPECT_EQ(CSetupUpload::checkActiveSetup(draft, nullptr), c.allowed);
        ASSERT_EQ(messages.size(), c.allowed ? 0u : 1u);
        if (!c.allowed) {
            EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
        }
    }
    messages.clear();
    draft.numberOfDspSetups = 5;
    draft.activedspsetup = 8;
    CSetupUpload::checkActiveSetup(draft, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The message reports the index 1-based, so index 8 appears as setup 9.
    EXPECT_EQ(messages[0].text, "The active DSP setup 9 is not one of the 5 setups of the amplifier.\n"
                                "Please choose another active setup, then upload again.");
}

} // namespace
