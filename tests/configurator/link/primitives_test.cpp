// The link primitives: reply framing with and without ACK, time-outs, echoes,
// split and stale bytes, and the presence probe.
#include "link_fixture.h"

namespace {

// The byte that ends a reply from firmware 250 on; the scripted replies for those versions carry
// it, and older firmware's replies go without it.
const char kAck = '\x06';

TEST_F(LinkTest, AcknowledgedReplyIsTheTextBeforeTheFirstAckWithoutFfBytes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> chunks; // each arriving 60 ms after the one before
        bool ok;
        wxString reply;
    };
    const Case cases[] = {
        {"plain", {std::string("nm\rStage\r") + kAck}, true, "nm\rStage\r"},
        {"0xFF bytes dropped", {std::string("nm\r\xFFSta\xFFge\r") + kAck}, true, "nm\rStage\r"},
        {"text after the ACK ignored", {std::string("nm\rA\r") + kAck + "rest" + kAck}, true, "nm\rA\r"},
        {"reply in pieces", {"nm\rSt", "age", std::string("\r") + kAck}, true, "nm\rStage\r"},
        // U+00FC U+00DF split between the two bytes of the first character.
        {"character split across reads", {"nm\rGr\xC3", std::string("\xBC\xC3\x9F\r") + kAck}, true,
         wxString::FromUTF8("nm\rGr\xC3\xBC\xC3\x9F\r")},
        {"not UTF-8", {std::string("nm\r\xC3\x28\r") + kAck}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Firmware 300 is at or above 250, so each case's reply must end with the ACK before
        // getResponse succeeds.
        connectedAt(300);
        long long at = 0;
        // With the 60 ms steps, chunks land at 0, 60 and 120 ms, so even the three-piece case ends
        // its ACK inside the 200 ms time-out given below.
        for (const auto& chunk : c.chunks) {
            port.arrive(chunk, at);
            at += 60;
        }
        wxString reply;
        // The split case only passes if the bytes are joined before they are decoded; the last
        // case fails because 0xC3 followed by 0x28 is not valid UTF-8, and the reply then stays
        // empty.
        EXPECT_EQ(link.getResponse(reply, 200), c.ok);
        EXPECT_EQ(reply, c.reply);
        port.clear(); // nothing of one case reaches the next
    }
}

TEST_F(LinkTest, MissingAckTimesOutAfterTheTimeOutPlusAboutFiveSeconds)
{
    connectedAt(250);
    port.arrive("nm\rStage\r", 10);
    wxString reply;
    EXPECT_FALSE(link.getResponse(reply, 200));
    EXPECT_EQ(reply, "Timeout waiting for ACK");
    // The text is in at 10 ms, but without the ACK the wait runs the 200 ms time-out and then
    // about 5 s more, landing between 5150 and 5250 ms.
    EXPECT_GE(clock.now, 5150);
    EXPECT_LE(clock.now, 5250);
}

TEST_F(LinkTest, SetCommandWithoutAckShowsTheMismatchMessageAfterAboutFiveAndAHalfSeconds)
{
    connectedAt(310);
    amp.ack = false;
    // The 500 ms time-out plus the same extra wait of about 5 s gives the 5450 to 5600 ms window
    // checked next.
    EXPECT_FALSE(link.sendAndExpect("pwryy\r", "pwryy\r", 500));
    EXPECT_GE(clock.now, 5450);
    EXPECT_LE(clock.now, 5600);
    ASSERT_EQ(messages.size(), 1u);
    // The time-out text takes the place of the reply, so the mismatch message names it as the
    // response received.
    EXPECT_EQ(messages[0].text, "The response \"Timeout waiting for ACK\" ist not the expected \"pwryy\r\"");
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
}

TEST_F(LinkTest, OldFirmwareReplyIsOneReadAfterTheWholeWait)
{
    // Below 250 there is no ACK framing: the link waits the whole time-out and then reads once.
    connectedAt(240);
    port.arrive("nm\rA\xFF\r", 20);
    port.arrive("late", 300);
    wxString reply;
    EXPECT_TRUE(link.getResponse(reply, 200));
    EXPECT_EQ(reply, "nm\rA\r");
    // The clock stops at exactly 200 ms and one read is made, so the bytes due at 300 ms are never
    // seen; the 0xFF byte is still stripped.
    EXPECT_EQ(clock.now, 200);
    EXPECT_EQ(port.reads, 1);
}

TEST_F(LinkTest, OldFirmwareReadErrorIsAFailure)
{
    connectedAt(240);
    port.readFails = true;
    wxString reply = "kept";
    EXPECT_FALSE(link.getResponse(reply, 200));
    // A failed read leaves the caller's string untouched.
    EXPECT_EQ(reply, "kept");
}

TEST_F(LinkTest, ReadErrorWhileWaitingFailsTheReplyAtOnceEvenWhenTheRestArrives)
{
    struct Case
    {
        const char* name;
        int firmware;
        bool command; // sendAndExpect, else getResponse
    };
    const Case cases[] = {
        {"echo below 250", 240, true},
        {"reply from 250", 310, false},
        {"echo from 250", 310, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        clock.now = 0;
        connectedAt(c.firmware);
        amp.alive = false;
        port.clear();
        // The first poll (at 50 ms) fails; the whole reply is there at 100 ms.
        port.failReadsFrom = 40;
        port.failReadsUntil = 60;
        const std::string echo = "mu1n\r";
        // Only firmware from 250 on ends the echo with an ACK.
        port.arrive(c.firmware >= 250 ? echo + kAck : echo, 100);
        if (c.command) {
            EXPECT_FALSE(link.sendAndExpect("mu1n\r", "mu1n\r", 500));
            ASSERT_EQ(messages.size(), 1u);
            // A failed read is reported with an empty response, not with the echo that came later.
            EXPECT_EQ(messages[0].text, "The response \"\" ist not the expected \"mu1n\r\"");
            EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
        } else {
            wxString reply = "kept";
            EXPECT_FALSE(link.getResponse(reply, 200));
            EXPECT_EQ(reply, "kept");
        }
        EXPECT_LT(clock.now, 100); // no waiting out the time-out
    }
}

TEST_F(LinkTest, OldFirmwareEchoMustArriveExactlyWithinTheTimeOut)
{
    struct Case
    {
        const char* name;
        std::string reply;
        long long arrivesAfter;
        bool ok;
        const char* shown; // the reply that the mismatch message names
    };
    const Case cases[] = {
        {"exact echo", "mu3y\r", 120, true, ""},
        {"echo with 0xFF bytes", "mu\xFF" "3y\r", 120, true, ""},
        {"echo differing in case", "MU3Y\r", 120, false, "MU3Y\r"},
        {"echo after the time-out", "mu3y\r", 600, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        connectedAt(240);
        // Without the live amplifier, only the scripted reply arrives, at the time the case gives.
        amp.alive = false;
        port.clear();
        clock.now = 0;
        port.arrive(c.reply, c.arrivesAfter);
        EXPECT_EQ(link.sendAndExpect("mu3y\r", "mu3y\r", 500), c.ok);
        // Old firmware never waits past the time-out itself: there is no extra wait for an ACK.
        EXPECT_LE(clock.now, 500);
        EXPECT_EQ(messages.size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(messages[0].text, wxString("The response \"") + c.shown + "\" ist not the expected \"mu3y\r\"");
        }
    }
}

TEST_F(LinkTest, StaleBytesBeforeACommandAreDiscarded)
{
    connectedAt(310);
    // These bytes are already waiting before the command is written, so the link must flush them
    // or the echo check would see them.
    port.arrive(std::string("HH\rWrong command !\r") + kAck, 0); // an old probe's answer
    EXPECT_TRUE(link.sendAndExpect("mu1n\r", "mu1n\r", 500));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LinkTest, IncompleteWriteIsReported)
{
    connectedAt(310);
    port.writeFails = true;
    EXPECT_FALSE(link.sendAndExpect("mu1n\r", "mu1n\r", 500));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Error writing to the serial port");
    EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
    // The busy count is back to zero even though the write failed.
    EXPECT_EQ(host.busy, 0);
}

TEST_F(LinkTest, CommandIsWrittenAsUtf8)
{
    connectedAt(310);
    EXPECT_TRUE(link.sendAndExpect(wxString::FromUTF8("nm=B\xC3\xBChne\r"), wxString::FromUTF8("nm=B\xC3\xBChne\r"), 500));
    // The wire holds the UTF-8 bytes of the command, two bytes for the umlaut.
    EXPECT_EQ(port.wire(), "nm=B\xC3\xBChne\r");
}

TEST_F(LinkTest, ProbeFindsTheAmplifierAndDropsTheAckAfterItsAnswer)
{
    connectedAt(310);
    // The ACK comes a little after the answer, in a read of its own.
    port.onWrite = [this](const std::string&) {
        port.arrive("HH\rWrong command !\r", 5);
        port.arrive("\x06", 15);
    };
    EXPECT_TRUE(link.receiveAttached());
    EXPECT_LT(clock.now, 100);
    EXPECT_EQ(port.wire(), "HH\r");
    // Nothing is left pending: the probe also consumed the late ACK.
    EXPECT_EQ(port.pending(), 0u);
    // The next reply is not ended early by the probe's ACK.
    port.arrive(std::string("nm\rA\r") + kAck, 100);
    wxString reply;
    EXPECT_TRUE(link.getResponse(reply, 200));
    EXPECT_EQ(reply, "nm\rA\r");
}

TEST_F(LinkTest, ProbeWithoutAnswerGivesUpAfterHalfASecond)
{
    connectedAt(310);
    amp.alive = false;
    // With no answer the probe gives up after 500 ms, within a 20 ms margin.
    EXPECT_FALSE(link.receiveAttached());
    EXPECT_GE(clock.now, 500);
    EXPECT_LE(clock.now, 520);
}

} // namespace
