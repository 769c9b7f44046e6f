// The read commands: status, version, model, names, delays, power and mutes.
#include "link_fixture.h"
#include "log_recorder.h"
#include "runtime_locale.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace {

const std::string kStatusHead = "Panel communication: OK\rActive DSP setup: ";

TEST_F(LinkTest, StatusReplyGivesTheActiveSetupOrTheRightMessage)
{
    struct Case
    {
        const char* name;
        std::string whole; // the whole reply, echo included
        bool ok;
        int active;
        const char* message;
    };
    const Case cases[] = {
        {"no active setup", "status\r" + kStatusHead + "None\r", true, -1, nullptr},
        {"setup 3", "status\r" + kStatusHead + "003\r", true, 2, nullptr},
        {"single digit", "status\r" + kStatusHead + "3\r", false, -1,
         "The AMP response \"status\rPanel communication: OK\rActive DSP setup: 3\r\" to the status command is not as "
         "expected.\nThe serial port is likely connected to an unexpected device, for example a Modem.\nPlease check if "
         "the serial port com4 is indeed connected to an Quorvantis AMP\nwith firmware version FW V205 or newer."},
        {"digits without CR", "status\r" + kStatusHead + "003", false, -1, nullptr},
        {"modem", "status\r\r\nERROR\r\n", false, -1,
         "The serial port com4 seems to be connected to a modem, not to an Quorvantis AMP"},
        {"nothing", "", false, -1,
         "No response from the AMP.\nPlease check if the serial port com4 is indeed connected to an Quorvantis "
         "AMP\nand that the AMP is in standby-mode, i.e. the frontpanel-Switch is in the zero position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.reset();
        live.port = "com4";
        messages.clear();
        port.clear();
        connectedAt(0);
        amp.standard(240); // no ACK: the replies arrive exactly as written here
        amp.whole("status\r", c.whole);
        EXPECT_EQ(link.receiveStatus(live), c.ok);
        EXPECT_EQ(port.open, c.ok);
        if (c.ok) {
            EXPECT_EQ(live.activedspsetup, c.active);
            EXPECT_EQ(live.modified, c.active != -1);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
            if (c.message != nullptr) {
                EXPECT_EQ(messages[0].text, c.message);
            }
        }
    }
}

// A settings store in memory holding the maker's web address, for the length
// of a test.
class StoredWebAddress
{
public:
    explicit StoredWebAddress(const char* address)
    {
        wxStringInputStream text(wxString("makerWebAddress=") + address + "\n");
        former_ = wxConfigBase::Set(new wxFileConfig(text));
    }
    ~StoredWebAddress() { delete wxConfigBase::Set(former_); }

private:
    wxConfigBase* former_;
};

TEST_F(LinkTest, FirmwareVersionSelectsNoteOrWarning)
{
    // The warning names the download address from the setting that the
    // About dialog links to.
    StoredWebAddress address("https://amps.example.org/firmware");
    struct Case
    {
        const char* name;
        std::string versionText; // after the echo; empty: no reply at all
        int version;
        const char* message;
    };
    const Case cases[] = {
        {"current", "FWV310 2007\r", 310, nullptr},
        {"newer than known", "FWV400 2009\r", 400,
         "WARNING: This version of the PC software is not designed to communicate with this firmware version of the "
         "amplifier. Please update from https://amps.example.org/firmware"},
        {"older", "FWV299 2006\r", 299,
         "The Quorvantis amplifier connected is equiped with firmware version 0299.\nNewer firmware versions are "
         "available, offering more speed and functionality.\nPlease contact your dealer if you want to update"},
        {"no reply", "", 205,
         "The Quorvantis amplifier connected is equiped with firmware version 0205.\nNewer firmware versions are "
         "available, offering more speed and functionality.\nPlease contact your dealer if you want to update"},
        {"too short", "FWV3\r", 205, nullptr},
        {"number that overflows", "FWV99999999999\r", 205, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.reset();
        messages.clear();
        port.clear();
        port.written.clear();
        connectedAt(0);
        amp.standard(c.version, 5);
        amp.says("getnamea\r", "\x06");
        if (c.versionText.empty())
            amp.silentTo("version\r");
        else
            amp.says("version\r", c.versionText);
        EXPECT_TRUE(link.receiveStatus(live));
        EXPECT_EQ(live.firmwareVersion, c.version);
        if (c.message != nullptr) {
            ASSERT_GE(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
        } else if (c.version >= 300 && c.version <= 399) {
            EXPECT_TRUE(messages.empty());
        }
        // The version read decides the road: the model probe of old firmware,
        // or the slot count from 250 on.
        ASSERT_GE(port.written.size(), 3u);
        EXPECT_EQ(port.written[2], c.version < 250 ? "dldsetup6\r" : "getnsu\r");
        amp.silent.clear();
    }
}

TEST_F(LinkTest, OldFirmwareProbesTheModelWithASixthSetup)
{
    struct Case
    {
        const char* name;
        bool sixthSetup;
        int model;
        int setups;
    };
    const Case cases[] = {{"ten setups", true, 1, 10}, {"five setups", false, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.reset();
        live.model = 2;
        port.written.clear();
        amp.replies.erase("dldsetup6\r");
        connectedAt(0);
        amp.standard(240);
        if (c.sixthSetup)
            amp.says("dldsetup6\r", "Update controller setup no: 006 ? ");
        EXPECT_TRUE(link.receiveStatus(live));
        EXPECT_EQ(live.model, c.model);
        EXPECT_EQ(live.numberOfDspSetups, c.setups);
        EXPECT_TRUE(live.modified);
        std::vector<std::string> expected = {"status\r", "version\r", "dldsetup6\r"};
        if (c.sixthSetup)
            expected.push_back("n\r");
        EXPECT_EQ(port.written, expected); // no name and no setup names below 250
    }
}

TEST_F(LinkTest, SetupCountGivesModelAndNeverMoreThanTheSlots)
{
    struct Case
    {
        std::string count;
        int model;
        int setups;
    };
    const Case cases[] = {{"5", 0, 5}, {"10", 1, 10}, {"7", 1, 7}, {"300", 2, 300}, {"", 0, 5},
                          {"5000", 2, 1000}, {"-3", 2, 0}, {"99999999999", 2, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        live.reset();
        connectedAt(0);
        amp.standard(310);
        amp.says("getnsu\r", c.count + "\r");
        amp.says("getnamea\r", "\x06");
        EXPECT_TRUE(link.receiveStatus(live));
        EXPECT_EQ(live.model, c.model);
        EXPECT_EQ(live.numberOfDspSetups, c.setups);
    }
}

TEST_F(LinkTest, AmplifierNameThatIsNotUtf8IsReportedAndTheReadGoesOn)
{
    connectedAt(0);
    amp.standard(310);
    amp.says("nm\r", "\xE4\r");
    amp.says("getnamea\r", "\x06");
    live.ampname = "before";
    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_EQ(live.ampname, "before");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    EXPECT_TRUE(messages[0].text.StartsWith("The amplifier name was not readable."));
}

TEST_F(LinkTest, NamesAreReadOneByOneBelowCurrentFirmware)
{
    connectedAt(0);
    amp.standard(260, 3);
    amp.says("getname001\r", "Intro\r");
    amp.says("getname002\r", "\r");
    amp.says("getname003\r", wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F\r").utf8_str().data());
    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_EQ(live.dspsetup[0].filename, "Intro.qds");
    EXPECT_EQ(live.dspsetup[1].filename, "");
    EXPECT_EQ(live.dspsetup[2].filename, wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F.qds"));
    EXPECT_EQ(host.panelCalls(),
              (std::vector<std::string>{"liveFileUploaded(0,1)", "liveFileUploaded(1,1)", "liveFileUploaded(2,1)"}));
    EXPECT_EQ(host.status, "Reading Setup 3 of 3");
}

TEST_F(LinkTest, NameReadThatFailsClosesThePort)
{
    connectedAt(0);
    amp.standard(260, 3);
    amp.says("getname001\r", "Intro\r");
    amp.whole("getname002\r", "getname00X\r");
    EXPECT_FALSE(link.receiveStatus(live));
    EXPECT_FALSE(port.open);
    ASSERT_EQ(messages.size(), 2u); // the firmware note, then the failure
    EXPECT_EQ(messages[1].text, "The AMP response for command \"getname002\r\" is not as expected. Please check cabeling");
    EXPECT_EQ(icon(messages[1].style), wxICON_ERROR);
}

TEST_F(LinkTest, BulkNamesFallBackToOneByOneWhenTheCommandIsUnknown)
{
    connectedAt(0);
    amp.standard(310, 2);
    amp.says("getnamea\r", "Wrong command !\r");
    amp.says("getname001\r", "A\r");
    amp.says("getname002\r", "B\r");
    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_EQ(live.dspsetup[1].filename, "B.qds");
    EXPECT_EQ(port.written.back(), "getname002\r");
}

// The status bar is painted only when the window runs again: the count goes
// to it once for each read of the reply, not once for each name.
TEST_F(LinkTest, BulkNamesReportTheirCountOncePerRead)
{
    connectedAt(310);
    live.numberOfDspSetups = 300;
    amp.says("getnamea\r", "A\t0000\t0000\rB\t0000\t0000\rC\t0000\t0000\rD\t0000\t0000\r\x06");
    EXPECT_TRUE(link.receiveGetnameA(live));
    EXPECT_EQ(host.statusTexts(), std::vector<std::string>{"Reading Setup 4 of 300"});
    EXPECT_EQ(live.dspsetup[3].filename, "D.qds");
}

TEST_F(LinkTest, BulkNamesArriveInPiecesWithTheirCrcs)
{
    connectedAt(310);
    live.numberOfDspSetups = 300;
    port.maxChunk = 7; // lines and characters cut at every seventh byte
    amp.says("getnamea\r", "Setup A\t1a2b\tFFFF\r\t0000\t0000\r" "Gr\xC3\xBC\xC3\x9F\tabcd\t0001\r"
                           "partial\x06" "ignored\r");
    EXPECT_TRUE(link.receiveGetnameA(live));
    EXPECT_EQ(live.dspsetup[0].filename, "Setup A.qds");
    EXPECT_EQ(live.dspsetup[0].crcLower, 0x1A2B);
    EXPECT_EQ(live.dspsetup[0].crcUpper, 0xFFFF);
    EXPECT_EQ(live.dspsetup[1].filename, "");
    EXPECT_EQ(live.dspsetup[1].crcLower, 0);
    EXPECT_EQ(live.dspsetup[2].filename, wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F.qds"));
    EXPECT_EQ(live.dspsetup[2].crcLower, 0xABCD);
    EXPECT_EQ(live.dspsetup[3].filename, "");
    EXPECT_EQ(host.status, "Reading Setup 3 of 300");
    // Short reads: each row is shown and scrolled to as it comes.
    EXPECT_EQ(host.panelCalls().front(), "liveFileUploaded(0,1)");
}

// The bulk reply carries no setup numbers: a line that is neither the echo
// nor a name leaves the slots of the later names unknown.  The read fails
// (once the rest of the reply is in) and the names are read one by one.
TEST_F(LinkTest, BulkNamesWithAStrayLineFallBackToOneByOne)
{
    connectedAt(0);
    amp.standard(310, 4);
    // The second slot's line lacks its check sums.
    amp.says("getnamea\r", "A\t0000\t0000\rStage left\rB\t1111\t1111\rC\t2222\t2222\r");
    amp.says("getname001\r", "A\r");
    amp.says("getname002\r", "Stage left\r");
    amp.says("getname003\r", "B\r");
    amp.says("getname004\r", "C\r");
    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_EQ(live.dspsetup[0].filename, "A.qds");
    EXPECT_EQ(live.dspsetup[1].filename, "Stage left.qds");
    EXPECT_EQ(live.dspsetup[2].filename, "B.qds");
    EXPECT_EQ(live.dspsetup[3].filename, "C.qds");
    const std::vector<std::string> tail(port.written.end() - 5, port.written.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"getnamea\r", "getname001\r", "getname002\r", "getname003\r",
                                              "getname004\r"}));
    EXPECT_TRUE(messages.empty());

    // On its own, the bulk read says it failed and stores nothing after the
    // stray line.
    live.reset();
    EXPECT_FALSE(link.receiveGetnameA(live));
    EXPECT_EQ(live.dspsetup[1].filename, "");
}

// A name that an older configurator stored in the Windows code page is not
// UTF-8.  The bulk read takes its line as a stray line and waits for the rest
// of the reply, which comes at the line's rate long after that line; the names
// are then read one by one, that one as Windows-1252.
TEST_F(LinkTest, BulkNamesWithANameInAnOldCharacterSetArriveAtLineRateAndAreReadOneByOne)
{
    connectedAt(0);
    amp.standard(310, 300);
    amp.bytesPerMs = 5.76; // 57600 baud, ten bits a byte
    std::vector<std::string> names(300);
    names[0] = "Intro";
    names[1] = "Saal \x96 B\xFChne"; // "Saal – Bühne" in Windows-1252
    names[2] = "Gr\xC3\xBC\xC3\x9F" "e Halle";
    names[3] = "Speech";
    names[299] = "Finale";
    std::string bulk;
    for (int i = 0; i < 300; ++i) {
        bulk += names[i] + "\t" + (names[i].empty() ? "0000" : "1a2b") + "\t0000\r";
        amp.says(wxString::Format("getname%03d\r", i + 1).ToStdString(), names[i] + "\r");
    }
    amp.says("getnamea\r", bulk);

    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_TRUE(port.open);
    for (const ShownMessage& m : messages)
        ADD_FAILURE() << m.text;
    EXPECT_EQ(live.dspsetup[0].filename, "Intro.qds");
    EXPECT_EQ(live.dspsetup[1].filename, wxString::FromUTF8("Saal \xE2\x80\x93 B\xC3\xBChne.qds"));
    EXPECT_EQ(live.dspsetup[2].filename, wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e Halle.qds"));
    EXPECT_EQ(live.dspsetup[3].filename, "Speech.qds");
    EXPECT_EQ(live.dspsetup[4].filename, "");
    EXPECT_EQ(live.dspsetup[299].filename, "Finale.qds");
    // Every name was asked for once, after the whole bulk reply had come.
    const std::vector<std::string> tail(port.written.end() - 301, port.written.end());
    EXPECT_EQ(tail.front(), "getnamea\r");
    EXPECT_EQ(tail[1], "getname001\r");
    EXPECT_EQ(tail.back(), "getname300\r");
    EXPECT_EQ(port.pending(), 0u);
}

// One by one, a name is UTF-8 when its whole line is, else Windows-1252 byte
// for byte (the five bytes that code page leaves undefined keep their value).
TEST_F(LinkTest, NamesReadOneByOneInAnOldCharacterSetAreReadAsWindows1252)
{
    struct Case { const char* what; std::string bytes; const char* name; };
    const Case kCases[] = {
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e Halle", "Gr\xC3\xBC\xC3\x9F" "e Halle.qds"},
        {"Latin-1 letters", "B\xFChne", "B\xC3\xBChne.qds"},
        {"Windows-1252 punctuation", "\x80 Saal \x96 \x84Mitte\x93", "\xE2\x82\xAC Saal \xE2\x80\x93 \xE2\x80\x9EMitte\xE2\x80\x9C.qds"},
        {"UTF-8 beside a byte that is not", "\xC3\xBC \xFC", "\xC3\x83\xC2\xBC \xC3\xBC.qds"},
        {"a byte Windows-1252 leaves undefined", "A\x81", "A\xC2\x81.qds"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        live.reset();
        connectedAt(0);
        amp.standard(260, 2);
        amp.says("getname001\r", c.bytes + "\r");
        amp.says("getname002\r", "Next\r");
        messages.clear();
        EXPECT_TRUE(link.receiveStatus(live));
        EXPECT_EQ(messages.size(), 1u); // the note about newer firmware alone
        EXPECT_EQ(live.dspsetup[0].filename, wxString::FromUTF8(c.name));
        EXPECT_EQ(live.dspsetup[1].filename, "Next.qds");
    }
}

// Windows-1252 is a fixed table: a Russian, Greek or Japanese Windows reads
// a name stored in it as any other does.  The rows set the C runtime's code
// page; the Windows code page (GetACP) is the one Wine takes from the locale
// it runs in, and ctest runs this test once more under a Russian and a
// Japanese one (tests/configurator/link/CMakeLists.txt), which names the
// code page it must find in QV_ANSI_CODE_PAGE.
TEST_F(LinkTest, NamesInAnOldCharacterSetReadTheSameUnderEveryCodePage)
{
    if (const char* acp = std::getenv("QV_ANSI_CODE_PAGE")) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(acp))) << "Wine did not take the locale asked for";
    }
    for (const char* codePage : {".1251", ".1253", ".932", ".1252"}) {
        SCOPED_TRACE(codePage);
        const RuntimeLocale locale(codePage);
        EXPECT_TRUE(locale.set()) << "the runtime does not know this code page";
        live.reset();
        connectedAt(0);
        amp.standard(260, 3);
        amp.says("getname001\r", "B\xE4r\r");
        amp.says("getname002\r", "\x80 Saal \x96 \xC0\xFE\r");
        amp.says("getname003\r", "Gr\xC3\xBC\xC3\x9F\r");
        messages.clear();
        EXPECT_TRUE(link.receiveStatus(live));
        EXPECT_EQ(messages.size(), 1u); // the note about newer firmware alone
        EXPECT_EQ(live.dspsetup[0].filename, wxString(L"B\u00E4r.qds"));
        EXPECT_EQ(live.dspsetup[1].filename, wxString(L"\u20AC Saal \u2013 \u00C0\u00FE.qds"));
        EXPECT_EQ(live.dspsetup[2].filename, wxString(L"Gr\u00FC\u00DF.qds"));
    }
}

// Bytes that only look like UTF-8 are not UTF-8: such a name in the bulk
// reply is a stray line, and read one by one it is read as Windows-1252,
// without a word from the toolkit (whose regular expressions refuse the
// text its own decoder makes of such bytes).
TEST_F(LinkTest, NamesThatOnlyLookLikeUtf8AreReadAsWindows1252)
{
    struct Case { const char* what; std::string bytes; const wchar_t* name; };
    const Case kCases[] = {
        {"an encoded high surrogate", "Saal \xED\xA0\x80 B", L"Saal \u00ED\u00A0\u20AC B.qds"},
        {"an encoded low surrogate", "\xED\xBF\xBF", L"\u00ED\u00BF\u00BF.qds"},
        {"an overlong slash", "A\xC0\xAF" "B", L"A\u00C0\u00AFB.qds"},
        {"an overlong three-byte form", "\xE0\x80\xAF", L"\u00E0\u20AC\u00AF.qds"},
        {"a code point above U+10FFFF", "\xF4\x90\x80\x80", L"\u00F4\u0090\u20AC\u20AC.qds"},
        {"a sequence cut short at the end", "Caf\xC3", L"Caf\u00C3.qds"},
        {"a sequence cut short inside", "\xE2\x82 x", L"\u00E2\u201A x.qds"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        live.reset();
        connectedAt(0);
        amp.standard(310, 3);
        amp.says("getnamea\r", "Intro\t0000\t0000\r" + c.bytes + "\t1a2b\t0000\rEnd\t0000\t0000\r");
        amp.says("getname001\r", "Intro\r");
        amp.says("getname002\r", c.bytes + "\r");
        amp.says("getname003\r", "End\r");
        messages.clear();
        const size_t before = port.written.size();
        LogRecorder log;
        EXPECT_TRUE(link.receiveStatus(live));
        for (const ShownMessage& m : messages)
            ADD_FAILURE() << m.text;
        for (const wxString& e : log.errors)
            ADD_FAILURE() << "toolkit error: " << e;
        EXPECT_EQ(live.dspsetup[0].filename, "Intro.qds");
        EXPECT_EQ(live.dspsetup[1].filename, wxString(c.name));
        EXPECT_EQ(live.dspsetup[2].filename, "End.qds");
        // The bulk read failed on that line: every name was asked for alone.
        const std::vector<std::string> tail(port.written.begin() + before, port.written.end());
        EXPECT_EQ(std::count(tail.begin(), tail.end(), std::string("getname002\r")), 1);
    }
}

// 300 long names at 9600 baud take longer than the bulk read's 20 s: the read
// gives up while the amplifier is still sending.  The rest of the reply is
// let through before the names are asked for one by one, so the answer to
// the first of them is that name's, not the end of the bulk reply.
TEST_F(LinkTest, BulkReplyCutOffByItsTimeLimitEndsBeforeTheNamesAreReadOneByOne)
{
    connectedAt(0);
    amp.standard(310, 300);
    amp.bytesPerMs = 0.96; // 9600 baud, ten bits a byte
    link.connectionBaud = 9600;
    std::vector<std::string> names(300);
    std::string bulk;
    for (int i = 0; i < 300; ++i) {
        names[i] = wxString::Format("Setup %03d of the evening programme, a long name for the list of the hall", i + 1).ToStdString();
        bulk += names[i] + "\t1a2b\t0000\r";
        amp.says(wxString::Format("getname%03d\r", i + 1).ToStdString(), names[i] + "\r");
    }
    amp.says("getnamea\r", bulk);
    ASSERT_GT(bulk.size() / amp.bytesPerMs, CAmpLink::bulkNamesTimeoutMs + 1000.0); // the reply outlasts the read
    // What was still on its way when the first name was asked for alone.
    size_t pendingAtFirstName = 0;
    const auto answer = port.onWrite;
    port.onWrite = [&](const std::string& command) {
        if (command == "getname001\r")
            pendingAtFirstName = port.pending();
        answer(command);
    };

    EXPECT_TRUE(link.receiveStatus(live));
    EXPECT_TRUE(port.open);
    for (const ShownMessage& m : messages)
        ADD_FAILURE() << m.text;
    for (int i = 0; i < 300; ++i) {
        if (live.dspsetup[i].filename != names[i] + ".qds")
            ADD_FAILURE() << "slot " << i << ": " << live.dspsetup[i].filename;
    }
    EXPECT_EQ(pendingAtFirstName, 0u);
    EXPECT_EQ(port.written.back(), "getname300\r");
    EXPECT_EQ(port.pending(), 0u);
}

// A device that never stops sending holds the link no longer than the
// longest reply of its slots takes at the connection's rate; the names read
// one by one then fail with the usual message.
TEST_F(LinkTest, BulkReplyThatNeverEndsHoldsTheLinkNoLongerThanTheLongestReplyOfItsSlots)
{
    connectedAt(0);
    amp.standard(310, 10);
    link.connectionBaud = 9600;
    amp.bytesPerMs = 0.96;
    // Ten minutes of line noise, no CR and no ACK in it.
    amp.says("getnamea\r", std::string(600000, 'x'));
    EXPECT_FALSE(link.receiveStatus(live));
    EXPECT_FALSE(port.open);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The AMP response for command \"getname001\r\" is not as expected. Please check cabeling");
    // 20 s of the bulk read, at most 10 lines of 331 bytes at 960 bytes a
    // second of draining, and the wait of one name's reply.
    EXPECT_LE(clock.now, 20000 + 10 * 331 * 1000 / 960 + 5200 + 2000);
}

TEST_F(LinkTest, BulkNamesWithoutAckGiveUpAfterTwentySeconds)
{
    connectedAt(310);
    amp.ack = false;
    amp.says("getnamea\r", "A\t0000\t0000\r");
    EXPECT_FALSE(link.receiveGetnameA(live));
    EXPECT_GT(clock.now, 20000);
    EXPECT_LE(clock.now, 20100);
}

TEST_F(LinkTest, BulkNamesNeverFillMoreThanTheSlots)
{
    connectedAt(310);
    std::string lines;
    for (int i = 0; i < 1005; ++i)
        lines += "S" + std::to_string(i) + "\t0000\t0000\r";
    amp.says("getnamea\r", lines);
    EXPECT_TRUE(link.receiveGetnameA(live));
    EXPECT_EQ(live.dspsetup[999].filename, "S999.qds");
    // Rows from a full read (200 bytes or more) are shown but not scrolled to.
    EXPECT_EQ(host.panelCalls().front(), "liveFileUploaded(0,0)");
}

TEST_F(LinkTest, DelayReplyFillsTheChannelsAndTemperature)
{
    connectedAt(310);
    amp.says("delay\r", "Delay IN1=65535\rDelay out2 = 01234\rDelay in3=00010\rdelayt250\r");
    live.temperature = 19.0;
    EXPECT_TRUE(link.receiveDelays(live));
    EXPECT_NEAR(live.channel[0].delayXLR, CChannel::tick2meter(32751, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_NEAR(live.channel[1].delayDAY, CChannel::tick2meter(1234, wxGetApp().speedOfSound()), 1e-12);
    // Only an upper-case IN is the input delay.
    EXPECT_NEAR(live.channel[2].delayDAY, CChannel::tick2meter(10, wxGetApp().speedOfSound()), 1e-12);
    EXPECT_EQ(live.channel[2].delayXLR, 0.0);
    EXPECT_EQ(live.temperature, -6.0);
    EXPECT_TRUE(live.modified);
    EXPECT_EQ(live.numberOfChannels, 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LinkTest, DelayReplyThatDoesNotFitClosesThePort)
{
    struct Case
    {
        const char* name;
        std::string lines;
        int channels; // numberOfChannels before
    };
    const Case cases[] = {
        {"more ticks than the largest delay", "Delay IN1=32752\r", 4},
        {"channel beyond those in use", "Delay IN3=00000\r", 2},
        {"channel 0", "Delay IN0=00000\r", 4},
        {"temperature beyond a byte", "Delay IN1=00000\rdelayt256\r", 4},
        {"unknown line", "Delay IN1=00000\rhello\r", 4},
        {"no delay line first", "delayt019\r", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        connectedAt(310);
        live.numberOfChannels = c.channels;
        amp.says("delay\r", c.lines);
        EXPECT_FALSE(link.receiveDelays(live));
        EXPECT_FALSE(port.open);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "The response \"delay\r" + c.lines
                                        + "\" to the delay command is not as expected\nPlease verify the connection "
                                          "and the AMP firmware version");
        EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
    }
}

TEST_F(LinkTest, DelayReadOnAClosedPortFailsSilently)
{
    EXPECT_FALSE(link.receiveDelays(live));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(port.written.empty());
}

TEST_F(LinkTest, PowerStateFromTheCharacterAfterTheEcho)
{
    struct Case
    {
        std::string after;
        bool ok;
        bool on;
    };
    const Case cases[] = {{"y\r", true, true}, {"n\r", true, false}, {"", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        messages.clear();
        connectedAt(310);
        live.powerOn = !c.on;
        amp.says("pwr?\r", c.after);
        EXPECT_EQ(link.receivePwr(live), c.ok);
        if (c.ok) {
            EXPECT_EQ(live.powerOn, c.on);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "Error receiving the power state");
            EXPECT_EQ(icon(messages[0].style), wxICON_EXCLAMATION);
        }
    }
}

TEST_F(LinkTest, MuteStatesOfTheChannelsInUse)
{
    connectedAt(310);
    live.numberOfChannels = 3;
    amp.says("mu1?\r", "y\r");
    amp.says("mu2?\r", "n\r");
    amp.says("mu3?\r", "y\r");
    EXPECT_TRUE(link.receiveMutes(live));
    EXPECT_TRUE(live.channel[0].muted);
    EXPECT_FALSE(live.channel[1].muted);
    EXPECT_TRUE(live.channel[2].muted);
    EXPECT_EQ(port.written.size(), 3u);

    amp.says("mu2?\r", "");
    EXPECT_FALSE(link.receiveMutes(live));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Error receiving the mute states");
}

} // namespace
