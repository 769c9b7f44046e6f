// One setup into the amplifier: the handshake of each part, the transfer in
// chunks, the end byte and CRC trailer, the live document, and every failure.
#include "upload_fixture.h"

#include "messages.h"
#include "setupfile.h"

namespace {

// Runs one upload of a container into slot index 2, which the commands and the live document call
// setup 3. From firmware 250 on, the name is cleared first and sent again after both parts, so a
// setup whose transfer stops partway is left unnamed. Each part is opened by its own dldsetup
// handshake, answered "y".
TEST_F(UploadTest, EachFirmwareGetsItsOwnExchange)
{
    struct Case
    {
        int firmware;
        std::vector<std::string> commands;
        bool trailer;
        long long pauses; // virtual milliseconds of the 1000 ms pauses at least
    };
    const Case cases[] = {
        {310, {"setname003=", "dldsetup003", "y", "dldsetup003", "y", "setname003=hall"}, true, 0},
        {250, {"setname003=", "dldsetup003", "y", "dldsetup003", "y", "setname003=hall"}, true, 0},
        // Below 250 the amplifier keeps no names and sends no ACK: each part
        // ends with a pause instead.
        {249, {"dldsetup003", "y", "dldsetup003", "y"}, false, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        nextCase();
        connectedAt(c.firmware);
        const wxString path = container("hall");
        const QdsContents contents = readSetupContainer(path);
        ASSERT_TRUE(contents.ok());
        RecordingUpload& u = start(1);
        // Cleared after start so that only the writes of this upload are examined below.
        port.written.clear();
        // The virtual clock's difference shows the waits: at firmware 249 the two parts' 1000 ms
        // pauses give at least 2000.
        const long long before = clock.now;

        EXPECT_TRUE(u.upload(path, 2));

        EXPECT_EQ(commands(), c.commands);
        ASSERT_EQ(uploadAmp.parts.size(), 2u);
        // The upper part first, then the lower one, each with its CRC.
        EXPECT_EQ(uploadAmp.parts[0].bytes, expectedPartBytes(contents.upperText, c.firmware));
        EXPECT_EQ(uploadAmp.parts[1].bytes, expectedPartBytes(contents.lowerText, c.firmware));
        // The trailer is the part's CRC as four lowercase hex digits: the upper part carries
        // crcUpper, the lower part crcLower. Below 250 no trailer is sent.
        EXPECT_EQ(uploadAmp.parts[0].trailer, c.trailer ? std::string(wxString::Format("%04x", contents.crcUpper).ToAscii()) : "");
        EXPECT_EQ(uploadAmp.parts[1].trailer, c.trailer ? std::string(wxString::Format("%04x", contents.crcLower).ToAscii()) : "");
        EXPECT_GE(clock.now - before, c.pauses);
        // Each part ends with the end byte written alone, then (firmware 250
        // on) its trailer and CR in single bytes.
        std::vector<std::string> ends;
        // Finds each write that is the end byte alone, then gathers the one-byte writes after it.
        // It stops at the first longer write, such as the next dldsetup, or at the end of the
        // writes. So below 250 each part yields "".
        for (size_t i = 0; i < port.written.size(); ++i) {
            if (port.written[i] != "\x03")
                continue;
            std::string singles;
            for (size_t j = i + 1; j < port.written.size() && port.written[j].size() == 1; ++j)
                singles += port.written[j];
            ends.push_back(singles);
        }
        const std::vector<std::string> expectedEnds =
            c.trailer ? std::vector<std::string>{uploadAmp.parts[0].trailer + "\r", uploadAmp.parts[1].trailer + "\r"}
                      : std::vector<std::string>{"", ""};
        EXPECT_EQ(ends, expectedEnds);
        EXPECT_EQ(live.dspsetup[2].filename, "hall.qds");
        EXPECT_EQ(live.dspsetup[2].crcUpper, contents.crcUpper);
        EXPECT_EQ(live.dspsetup[2].crcLower, contents.crcLower);
        // One setup has two parts, and the upload counts them both in fileIndex.
        EXPECT_EQ(u.fileIndex, 2);
        EXPECT_EQ(u.targets, std::vector<wxString>{"Uploading hall.qds|to DSP setup 3"});
        EXPECT_TRUE(u.yieldedAttached);
        // After the upload returns, the port's yield hook is unset again.
        EXPECT_EQ(u.portYielder, nullptr);
        EXPECT_TRUE(messages.empty()) << messages.front().text;
    }
}

// Chunk size grows with the baud rate. At 9600, the 300 bytes of 60 tokens go out as 128+128+44.
// At 57600 the same 300 bytes go in one write. At 57600, 1000 tokens give 5000 bytes, written as
// 4096+904.
TEST_F(UploadTest, ChunksFollowTheConnectionsRate)
{
    struct Case
    {
        wxBaud baud;
        int tokens; // 5 bytes of text each
        std::vector<size_t> chunks;
    };
    const Case cases[] = {{9600, 60, {128, 128, 44}}, {57600, 60, {300}}, {57600, 1000, {4096, 904}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        nextCase();
        // With alive false the amplifier never answers, so every recorded write must be a chunk of
        // the text and nothing else.
        connectedAt(249); // the part text goes out unchanged
        amp.alive = false; // silent while a part arrives
        link.connectionBaud = c.baud;
        RecordingUpload& u = start(1);
        port.written.clear();
        EXPECT_TRUE(u.uploadDirect(partText(c.tokens, true), "hall.qds"));
        std::vector<size_t> sizes;
        for (const auto& w : port.written)
            sizes.push_back(w.size());
        EXPECT_EQ(sizes, c.chunks);
        EXPECT_EQ(u.fileIndex, 1);
    }
}

// The expected values fit part k of n sweeping the gauge from 100k/(n+2) to 100(k+2)/(n+2),
// truncated. With one setup (n=2), part 0 gives 21, 42, 50 and part 1 gives 25+21=46, 67, 75. The
// last part ends at 100(n+1)/(n+2), so the gauge never shows 100.
TEST_F(UploadTest, GaugeRunsOverBothPartsOfEverySetupWithoutReaching100)
{
    connectedAt(249);
    amp.alive = false;
    link.connectionBaud = 9600;
    const wxString text = partText(60, true); // 300 bytes: chunks of 128, 128 and 44
    RecordingUpload& one = start(1);
    one.uploadDirect(text, "a.qds");
    one.uploadDirect(text, "a.qds");
    EXPECT_EQ(one.progress, (std::vector<int>{21, 42, 50, 46, 67, 75}));

    RecordingUpload& two = start(2);
    for (int part = 0; part < 4; ++part)
        two.uploadDirect(text, "a.qds");
    // Two setups give four parts at steps of 100/6. Part 1 runs 16.67+14.22=30, then 45, then 50.
    // Part 3 ends at 83.
    EXPECT_EQ(two.progress, (std::vector<int>{14, 28, 33, 30, 45, 50, 47, 61, 66, 64, 78, 83}));
}

// Update (the second argument of start) skips a slot only if the live name matches exactly, with
// case counted, and both CRCs match.
TEST_F(UploadTest, UpdateSkipsASetupTheAmplifierHoldsAlready)
{
    const wxString path = container("hall");
    const QdsContents contents = readSetupContainer(path);
    struct Case
    {
        const char* name;
        wxString liveName;
        unsigned short upper, lower;
        bool skipped;
    };
    const Case cases[] = {
        {"same name and CRCs", "hall.qds", contents.crcUpper, contents.crcLower, true},
        {"name differs in case", "Hall.qds", contents.crcUpper, contents.crcLower, false},
        {"upper CRC differs", "hall.qds", static_cast<unsigned short>(contents.crcUpper + 1), contents.crcLower, false},
        {"lower CRC differs", "hall.qds", contents.crcUpper, static_cast<unsigned short>(contents.crcLower ^ 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uploadAmp.commands.clear();
        live.dspsetup[0].filename = c.liveName;
        live.dspsetup[0].crcUpper = c.upper;
        live.dspsetup[0].crcLower = c.lower;
        RecordingUpload& u = start(1, true);
        EXPECT_TRUE(u.upload(path, 0));
        // fileIndex moves on by two even for a skipped setup, though no progress is reported for
        // it.
        EXPECT_EQ(u.fileIndex, 2);
        EXPECT_EQ(uploadAmp.commands.empty(), c.skipped);
        EXPECT_TRUE(u.progress.empty() == c.skipped);
    }
}

// An unreadable file or one without a container header gives only its error, and fileIndex stays
// 0. A container with wrong members adds the incomplete-upload warning and advances fileIndex by
// two. No case sends a command or changes the live name.
TEST_F(UploadTest, ContainerErrorsAreReportedAndSendNothing)
{
    const wxString good = container("hall");
    const wxString headerless = folder.file("plain.qds");
    {
        wxFileOutputStream out(headerless);
        // 45 bytes: the text's 44 characters and its terminating NUL.
        out.WriteAll("not a setup container at all, no header here", 45);
    }
    struct Case
    {
        const char* name;
        std::vector<std::pair<wxString, wxString>> members; // empty: use `path`
        wxString path;
        std::vector<wxString> messages; // before the incomplete warning, if any
        bool incomplete;
    };
    const wxString upper = partText(8, true), lower = partText(8, false);
    const wxString missing = folder.file("missing.qds");
    const Case cases[] = {
        {"missing", {}, missing, {"The file " + missing + " cannot be opened"}, false},
        {"no header", {}, headerless, {"The file " + headerless + " is not a valid DSP Setup file."}, false},
        {"wrong content", {{"a.prog", upper}, {"a.bin", lower}}, "",
         {"Error in setup file: File \"a.bin\" is wrong content.",
          "Error in setup \"bad.qds\": It does not have .prog and .data contents as expected."}, true},
        {"stems differ", {{"a.prog", upper}, {"b.data", lower}}, "", {}, true},
        {"one member", {{"a.prog", upper}, {"read.txt", lower}}, "",
         {"Error in setup \"bad.qds\": It does not have .prog and .data contents as expected."}, true},
        {"same roles", {{"a.prog", upper}, {"a.data", upper}}, "", {}, true},
    };
    const wxString warning = "WARNING: The upload is incomplete!\nDo not activate it!\nAccidently activating an "
                             "incompletly uploaded DSP Setup would be dangerous for speaker and amplifier!";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        uploadAmp.commands.clear();
        wxString path = c.path;
        if (path.empty()) {
            path = folder.file("bad.qds");
            ASSERT_TRUE(writeContainer(path, c.members));
        }
        live.dspsetup[0].filename = "before.qds";
        RecordingUpload& u = start(1);
        // Set beforehand so the check below shows the upload unsets it on a failing return too.
        u.portYielder = &u; // cleared on every way out
        EXPECT_FALSE(u.upload(path, 0));
        std::vector<wxString> expected = c.messages;
        if (c.incomplete)
            expected.push_back(warning);
        EXPECT_EQ(messageTexts(), expected);
        for (const auto& m : messages)
            EXPECT_EQ(icon(m.style), m.text == warning ? wxICON_EXCLAMATION : wxICON_ERROR) << m.text;
        EXPECT_TRUE(uploadAmp.commands.empty());
        EXPECT_EQ(live.dspsetup[0].filename, "before.qds");
        EXPECT_EQ(u.fileIndex, c.incomplete ? 2 : 0);
        EXPECT_EQ(u.portYielder, nullptr);
    }
    (void)good;
}

// The given path does not exist, but hall.qds lies in the configuration file's folder. That copy
// is uploaded, and the live document keeps the bare file name.
TEST_F(UploadTest, AContainerMissingAtItsPathIsTakenFromBesideTheConfiguration)
{
    container("hall");
    draft.documentFilename = folder.file("show.qcf");
    RecordingUpload& u = start(1);
    EXPECT_TRUE(u.upload("C:\\nowhere\\hall.qds", 0));
    EXPECT_EQ(uploadAmp.parts.size(), 2u);
    EXPECT_EQ(live.dspsetup[0].filename, "hall.qds");
    EXPECT_TRUE(messages.empty());
}

// Each fault stops the transfer after at least one message, and the last message is the
// incomplete-upload warning. The live name is already empty by then, because the clearing comes
// before the parts. The "setname001=hall" command that would name the setup never goes out.
TEST_F(UploadTest, TransferFailuresLeaveTheSetupUnnamedAndWarn)
{
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        wxString firstMessage; // "{path}" stands for the container's path; empty: not checked
        size_t parts;          // parts the amplifier took
    };
    const Case cases[] = {
        {"the amplifier talks during a part", [this] { uploadAmp.talkDuringPart = "Err"; },
         "Unexpected response \"Err\" from AMP while uploading file {path}.\nPlease verify the connection", 0},
        {"a checksum refused", [this] { uploadAmp.wrongChecksum = true; },
         "The response \"Wrong checksum !\r\" ist not the expected \"\"", 1},
        {"no answer to the setup command", [this] { uploadAmp.silent = true; }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        const wxString path = container("hall");
        c.fault();
        live.dspsetup[0].filename = "old.qds";
        RecordingUpload& u = start(1);
        EXPECT_FALSE(u.upload(path, 0));
        // For the silent amplifier the first message is not fixed by the test; only the closing
        // warning is checked.
        ASSERT_GE(messages.size(), 2u);
        wxString first = c.firstMessage;
        first.Replace("{path}", path);
        if (!first.empty()) {
            EXPECT_EQ(messages.front().text, first);
        }
        EXPECT_TRUE(messages.back().text.StartsWith("WARNING: The upload is incomplete!"));
        EXPECT_EQ(uploadAmp.parts.size(), c.parts);
        EXPECT_TRUE(live.dspsetup[0].filename.empty()); // cleared before the transfer
        // The name command that marks the setup complete never went out.
        for (const auto& command : commands()) {
            EXPECT_NE(command, "setname001=hall");
        }
    }
}

TEST_F(UploadTest, CancelFinishesTheSetupButLeavesItUnnamed)
{
    // Larger parts at 9600 baud take several chunks each, so the upload yields inside a part.
    const wxString path = container("hall", 2000);
    link.connectionBaud = 9600; // parts of many chunks
    const QdsContents contents = readSetupContainer(path);
    RecordingUpload& u = start(1);
    // Cancel takes effect only between setups: both parts of this one still go out with their
    // trailers. Only the final naming is dropped, so the last command is the second "y".
    u.onYield = [&u] { u.cancelled = true; }; // Cancel pressed during the first chunk
    EXPECT_FALSE(u.upload(path, 0));
    // Both parts went out whole, with their trailers.
    ASSERT_EQ(uploadAmp.parts.size(), 2u);
    EXPECT_EQ(uploadAmp.parts[1].bytes, expectedPartBytes(contents.lowerText, 310));
    EXPECT_EQ(commands().front(), "setname001=");
    EXPECT_EQ(commands().back(), "y");
    EXPECT_TRUE(messages.empty());
    // The live document holds what the amplifier holds: the parts, no name.
    EXPECT_EQ(live.dspsetup[0].crcUpper, contents.crcUpper);
    EXPECT_EQ(live.dspsetup[0].crcLower, contents.crcLower);
    EXPECT_TRUE(live.dspsetup[0].filename.empty());
    // After a cancel setName still reports success but writes nothing, as the unchanged last
    // command shows.
    EXPECT_TRUE(u.setName(0, L"anything")); // nothing is sent after a cancel
    EXPECT_EQ(commands().back(), "y");
}

// The amplifier's name is the file name up to its first dot: "nnn…n.v2.qds" gives the 90-letter
// stem, cut to 80. The live document keeps the whole file name.
TEST_F(UploadTest, ShortNameIsTheNameBeforeItsFirstDotCutTo80)
{
    const wxString longStem(wxString('n', 90));
    const wxString path = folder.file(longStem + ".v2.qds");
    ASSERT_TRUE(writeContainer(path, {{"s.prog", partText(4, true)}, {"s.data", partText(4, false)}}));
    RecordingUpload& u = start(1);
    EXPECT_TRUE(u.upload(path, 0));
    EXPECT_EQ(commands().back(), "setname001=" + std::string(80, 'n'));
    EXPECT_EQ(live.dspsetup[0].filename, longStem + ".v2.qds");
}

TEST_F(UploadTest, BelowFirmware250ThePauseAfterAPartStartsWhenThePortHasSentIt)
{
    struct Case
    {
        int firmware;
        size_t drains; // one after each part below 250; the ACK ends a part from 250 on
    };
    for (const Case& c : {Case{249, 2}, Case{250, 0}}) {
        SCOPED_TRACE(c.firmware);
        nextCase();
        connectedAt(c.firmware);
        const wxString path = container("hall");
        RecordingUpload& u = start(1);
        port.written.clear();
        port.drains.clear();
        std::vector<long long> writeTimes;
        // Wraps the amplifier's write handler to stamp each write with the virtual time, and
        // restores it after the upload.
        const auto amplifier = port.onWrite;
        port.onWrite = [&](const std::string& bytes) {
            writeTimes.push_back(clock.now);
            amplifier(bytes);
        };
        EXPECT_TRUE(u.upload(path, 0));
        port.onWrite = amplifier;

        // Below 250 the port is drained once after each part, and the pause is timed from there.
        // From 250 on, the amplifier's ACK ends a part, so there is no drain.
        ASSERT_EQ(port.drains.size(), c.drains);
        for (const auto& drain : port.drains) {
            // Right after the part's end byte; the next handshake only after
            // the whole pause, counted from there.
            ASSERT_GE(drain.writes, 1u);
            // drain.writes counts the writes made before the drain, so the last of them is the
            // part's end byte.
            EXPECT_EQ(port.written[drain.writes - 1], "\x03");
            // If a drain is the last event of the upload, no later write exists to time against
            // it.
            if (drain.writes < writeTimes.size()) {
                EXPECT_GE(writeTimes[drain.writes], drain.when + 1000);
            }
        }
        EXPECT_TRUE(messages.empty()) << messages.front().text;
    }
}

// Below firmware 300 a part goes as plain text. A part holding 0x03, XOFF, DEL or any byte above
// 0x7F is refused before any write, including the name clearing. Tab, CR and LF count as text, and
// from 300 on any byte is carried.
TEST_F(UploadTest, BelowFirmware300APartThatIsNotPlainTextIsRefusedBeforeAnyByteOfIt)
{
    const wxString tokens = partText(8, true);
    struct Case
    {
        const char* name;
        int firmware;
        wxString upper; // the upper part's text
        bool sent;
    };
    const Case cases[] = {
        {"an end byte would end the part early", 249, tokens + wxUniChar(0x03) + "dspoff\r", false},
        {"XOFF", 299, wxString(wxUniChar(0x13)) + tokens, false},
        {"a byte above 0x7F", 250, tokens + wxUniChar(0xE9), false},
        {"DEL", 249, tokens + wxUniChar(0x7F), false},
        {"tab, CR and LF are text", 249, "\t" + tokens + "\r\n", true},
        {"from firmware 300 the encoded form carries any byte", 300, tokens + wxUniChar(0x03), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        connectedAt(c.firmware);
        const wxString path = folder.file("odd.qds");
        ASSERT_TRUE(writeContainer(path, {{"odd.prog", c.upper}, {"odd.data", partText(8, false)}}));
        live.dspsetup[0].filename = "before.qds";
        RecordingUpload& u = start(1);
        port.written.clear();
        EXPECT_EQ(u.upload(path, 0), c.sent);
        if (c.sent) {
            EXPECT_EQ(uploadAmp.parts.size(), 2u);
            EXPECT_TRUE(messages.empty()) << messages.front().text;
            continue;
        }
        EXPECT_TRUE(port.written.empty()); // not even the name is cleared
        EXPECT_EQ(live.dspsetup[0].filename, "before.qds");
        // A refused setup still advances fileIndex by its two parts.
        EXPECT_EQ(u.fileIndex, 2);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(icon(messages[0].style), wxICON_ERROR);
        EXPECT_TRUE(messages[0].text.StartsWith("The setup file " + path)) << messages[0].text;
    }
    // The loop's last case was sent, so it left no messages.
    EXPECT_EQ(messageTexts(), std::vector<wxString>{}); // the last case was sent
    // The full wording of the refusal for firmware 249 and the end byte, with the path and the
    // firmware named.
    nextCase();
    connectedAt(249);
    const wxString path = folder.file("etx.qds");
    ASSERT_TRUE(writeContainer(path, {{"etx.prog", tokens + wxUniChar(0x03)}, {"etx.data", partText(8, false)}}));
    start(1).upload(path, 0);
    EXPECT_EQ(messageTexts(), std::vector<wxString>{"The setup file " + path + " cannot be sent to an amplifier with "
                                                    "firmware V0249:\nit holds the byte 0x03, and before V0300 setups "
                                                    "go as plain text only.\nNothing of this setup was sent."});
}

// A show's containers may lie deep in an archive's folders: each message of
// the upload that names a container quotes its path shortened, the start of
// its folder and its file name kept, and the firmware is named once.
TEST_F(UploadTest, MessagesNamingAContainerQuoteALongPathShortened)
{
    wxString deep = folder.path();
    // Folders are appended until the path reaches 200 characters, long enough for the messages to
    // shorten it.
    while (deep.length() < 200)
        deep += "\\Tour 2026 - Hall Setups";
    ASSERT_TRUE(wxFileName::Mkdir(deep, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Plain text with no container header, so opening it as a container fails.
    const wxString plain = deep + "\\plain.qds"; // a text file, no container
    {
        const std::string note = "Hall A, stage left: use the v2 setups\r\n";
        wxFileOutputStream out(plain);
        ASSERT_TRUE(out.WriteAll(note.data(), note.size()) && out.Close());
    }
    const wxString withEtx = deep + "\\etx.qds";
    ASSERT_TRUE(writeContainer(withEtx, {{"etx.prog", partText(8, true) + wxUniChar(0x03)},
                                         {"etx.data", partText(8, false)}}));
    struct Case
    {
        const char* name;
        int firmware;
        wxString path;
        const char* start; // the message up to the path
    };
    const Case cases[] = {
        {"cannot be opened", 310, deep + "\\gone.qds", "The file "},
        {"not a container", 310, plain, "The file "},
        {"firmware below 300 refuses a control byte", 249, withEtx, "The setup file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        connectedAt(c.firmware);
        ASSERT_GT(c.path.length(), 200u);
        EXPECT_FALSE(start(1).upload(c.path, 0));
        ASSERT_EQ(messages.size(), 1u);
        const wxString& text = messages[0].text;
        // The message quotes the elided form of the path, followed by a space, and never the full
        // path.
        EXPECT_TRUE(text.StartsWith(c.start + elided(c.path) + " ")) << text;
        EXPECT_FALSE(text.Contains(c.path)) << text;
        // Named once: not "firmware version FW V249".
        wxString lower = text.Lower();
        // Replace returns how many times "firmware" occurred, and the message may name the
        // firmware at most once.
        EXPECT_LE(lower.Replace("firmware", ""), 1u) << text;
        EXPECT_FALSE(text.Contains("FW ")) << text;
    }
}

} // namespace
