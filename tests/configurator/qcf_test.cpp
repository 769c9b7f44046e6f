// The .qcf configuration file, byte for byte.
#include "app.h"
#include "file_bytes.h"
#include "foreign_files.h"
#include "hand_edited_files.h"
#include "messages.h"
#include "log_recorder.h"
#include "qcf_priors.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <windows.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

// Switches the runtime library's number formatting for one test, as the
// application's locale does for the user's settings.
class NumericLocale
{
public:
    explicit NumericLocale(const char* name)
        : old_(std::setlocale(LC_NUMERIC, nullptr))
    {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_;
};

const char* const kDecimalComma = "German_Germany.1252";

class QcfFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setMessageHook([this](const wxString& text, long) {
            messages.push_back(text);
            return wxOK;
        });
    }
    void TearDown() override { setMessageHook(nullptr); }

    TempDir dir;
    std::vector<wxString> messages;
    LogRecorder log;
};

void fillFullDocument(CDocument& doc)
{
    doc.model = 2;
    doc.port = "COM7";
    doc.temperature = 21.5;
    doc.activedspsetup = 7;
    doc.ampname = " Hall \"A\" C:\\amps";
    doc.numberOfDspSetups = 300;
    for (int i = 0; i < 4; ++i) {
        doc.channel[i].delayXLR = 1.25 * (i + 1);
        doc.channel[i].delayDAY = 0.5 + i;
        doc.channel[i].muted = (i % 2) == 1;
    }
    for (int i = 0; i < 300; ++i)
        doc.dspsetup[i].filename = wxString::Format("C:\\setups\\room %d\\s%03d.qds", i % 7, i);
}

void expectSameDocument(const CDocument& a, const CDocument& b)
{
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.port, b.port);
    EXPECT_DOUBLE_EQ(a.temperature, b.temperature);
    EXPECT_EQ(a.activedspsetup, b.activedspsetup);
    EXPECT_EQ(a.ampname, b.ampname);
    EXPECT_EQ(a.numberOfDspSetups, b.numberOfDspSetups);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(a.channel[i].delayXLR, b.channel[i].delayXLR) << i;
        EXPECT_DOUBLE_EQ(a.channel[i].delayDAY, b.channel[i].delayDAY) << i;
        EXPECT_EQ(a.channel[i].muted, b.channel[i].muted) << i;
    }
    for (int i = 0; i < CDocument::maxDspSetups; ++i)
        EXPECT_EQ(a.dspsetup[i].filename, b.dspsetup[i].filename) << i;
}

TEST_F(QcfFile, NewDefaultDocumentMatchesTheGoldenFile)
{
    CDocument doc;
    const wxString path = dir.file("default.qcf");
    ASSERT_TRUE(doc.save(path));
    EXPECT_EQ(readBytes(path), readBytes(QV_SOURCE_DIR "/tests/configurator/data/default.qcf"));
    EXPECT_EQ(doc.documentFilename, path);
    EXPECT_FALSE(doc.modified);
}

TEST_F(QcfFile, FullDocumentRoundTripsToTheSameBytes)
{
    CDocument doc;
    fillFullDocument(doc);
    doc.modified = true;
    const wxString first = dir.file("full.qcf");
    ASSERT_TRUE(doc.save(first));

    CDocument back;
    ASSERT_TRUE(back.load(first));
    expectSameDocument(doc, back);

    const wxString second = dir.file("again.qcf");
    ASSERT_TRUE(back.save(second));
    EXPECT_EQ(readBytes(first), readBytes(second));

    const std::string bytes = readBytes(first);
    EXPECT_NE(bytes.find("ampname=\" Hall \\\"A\\\" C:\\\\amps\"\r\n"), std::string::npos) << bytes.substr(0, 200);
    EXPECT_NE(bytes.find("[dspsetup299]\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("[dspsetup300]"), std::string::npos);
    EXPECT_EQ(bytes.compare(0, 6, "model="), 0);  // no byte-order mark
    EXPECT_TRUE(messages.empty());
}

TEST_F(QcfFile, DecimalCommaLocale)
{
    NumericLocale comma(kDecimalComma);
    ASSERT_TRUE(comma.ok());
    CDocument doc;
    doc.temperature = 19.5;
    doc.channel[0].delayXLR = 1.23456789;
    const wxString path = dir.file("comma.qcf");
    ASSERT_TRUE(doc.save(path));
    const std::string bytes = readBytes(path);
    EXPECT_NE(bytes.find("temperature=19,5\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("delayXLR=1,23457\r\n"), std::string::npos);

    CDocument back;
    ASSERT_TRUE(back.load(path));
    EXPECT_DOUBLE_EQ(back.temperature, 19.5);
    EXPECT_DOUBLE_EQ(back.channel[0].delayXLR, 1.23457);
}

TEST_F(QcfFile, PointAndCommaFilesReadTheSameUnderEitherLocale)
{
    const wxString point = dir.file("point.qcf");
    const wxString comma = dir.file("comma.qcf");
    writeBytes(point, "model=V0100\r\ntemperature=19.5\r\n[channel0]\r\ndelayXLR=1.25\r\n");
    writeBytes(comma, "model=V0100\r\ntemperature=19,5\r\n[channel0]\r\ndelayXLR=1,25\r\n");
    for (const char* loc : {"C", kDecimalComma}) {
        NumericLocale l(loc);
        EXPECT_TRUE(l.ok()) << loc;
        if (!l.ok())
            continue;
        for (const wxString& path : {point, comma}) {
            SCOPED_TRACE(std::string(loc) + " " + path.ToStdString());
            CDocument doc;
            EXPECT_TRUE(doc.load(path));
            EXPECT_DOUBLE_EQ(doc.temperature, 19.5);
            EXPECT_DOUBLE_EQ(doc.channel[0].delayXLR, 1.25);
        }
    }
}

TEST_F(QcfFile, ValuesAsTheyAreRead)
{
    struct Case { const char* body; void (*check)(const CDocument&); };
    const Case cases[] = {
        {"model=v0150\r\n", [](const CDocument& d) { EXPECT_EQ(d.model, 0); }},
        {"model=V0150\r\n", [](const CDocument& d) { EXPECT_EQ(d.model, 1); EXPECT_EQ(d.numberOfDspSetups, 5); }},
        {"model=V0151\r\nnumberOfDspSetups=300\r\n", [](const CDocument& d) { EXPECT_EQ(d.model, 2); EXPECT_EQ(d.numberOfDspSetups, 300); }},
        {"model=V0100\r\n[channel1]\r\nmuted=2\r\n", [](const CDocument& d) { EXPECT_TRUE(d.channel[1].muted); }},
        {"model=V0100\r\n[channel1]\r\nmuted=yes\r\n", [](const CDocument& d) { EXPECT_FALSE(d.channel[1].muted); }},
        {"model=V0100\r\ntemperature=warm\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 19.0); EXPECT_EQ(d.port, "com1"); EXPECT_EQ(d.ampname, "before"); }},
        {"model=V0100\r\ntemperature=nan\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\ntemperature=inf\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        // Too large for a double is no number either; too small is a zero.
        {"model=V0100\r\ntemperature=1e999\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\ntemperature=-1e400 C\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\n[channel2]\r\ndelayXLR=1e400\r\ndelayDAY=2e-400\r\n",
         [](const CDocument& d) { EXPECT_EQ(d.channel[2].delayXLR, 0.0); EXPECT_EQ(d.channel[2].delayDAY, 0.0); }},
        {"model=V0100\r\ntemperature=0.5e-999999999999999999999\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\ntemperature=0.000001e5\r\n", [](const CDocument& d) { EXPECT_DOUBLE_EQ(d.temperature, 0.1); }},
        {"model=V0100\r\ntemperature=0x1A\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 0.0); }},
        {"model=V0100\r\ntemperature= 21.5 C\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, 21.5); }},
        {"model=V0100\r\ntemperature=-2e1\r\n", [](const CDocument& d) { EXPECT_EQ(d.temperature, -20.0); }},
        {"model=V0100\r\nactivedspsetup= 3 \r\n", [](const CDocument& d) { EXPECT_EQ(d.activedspsetup, 3); }},
        {"model=V0100\r\nactivedspsetup=3x\r\n", [](const CDocument& d) { EXPECT_EQ(d.activedspsetup, -1); }},
        {"model=V0100\r\nactivedspsetup=5\r\n", [](const CDocument& d) { EXPECT_EQ(d.activedspsetup, -1); }},
        {"model=V0100\r\nactivedspsetup=-4\r\n", [](const CDocument& d) { EXPECT_EQ(d.activedspsetup, -1); }},
        {"model=V0100\r\nnumberOfDspSetups=5000\r\n", [](const CDocument& d) { EXPECT_EQ(d.numberOfDspSetups, 1000); }},
        {"model=V0100\r\nnumberOfDspSetups=-3\r\n", [](const CDocument& d) { EXPECT_EQ(d.numberOfDspSetups, 5); }},
        {"model=V0100\r\nnumberOfDspSetups=99999999999999999999\r\n", [](const CDocument& d) { EXPECT_EQ(d.numberOfDspSetups, 5); }},
        {"model=V0100\r\nnumberOfDspSetups=ten\r\n", [](const CDocument& d) { EXPECT_EQ(d.numberOfDspSetups, 5); }},
        {"\xEF\xBB\xBFmodel=V0150\r\n", [](const CDocument& d) { EXPECT_EQ(d.model, 1); }},
        {"model=V0100\nport=COM4\n", [](const CDocument& d) { EXPECT_EQ(d.port, "COM4"); }},
        {"model=V0100\r\nport=%PATH%\r\nampname=$HOME\r\n[dspsetup0]\r\nfilename=${TEMP}\\\\a.qds\r\n",
         [](const CDocument& d) {
             EXPECT_EQ(d.port, "%PATH%");
             EXPECT_EQ(d.ampname, "$HOME");
             EXPECT_EQ(d.dspsetup[0].filename, "${TEMP}\\a.qds");
         }},
        {"model=V0100\r\nampname=caf\xE9\r\nport=COM2\r\n", [](const CDocument& d) { EXPECT_EQ(d.ampname, "before"); EXPECT_EQ(d.port, "COM2"); }},
        {"model=V0100\r\nampname=caf\xC3\xA9\r\n", [](const CDocument& d) { EXPECT_EQ(d.ampname, wxString::FromUTF8("caf\xC3\xA9")); }},
        // Bytes that only look like UTF-8 (an encoded surrogate, an overlong
        // form, a code point above U+10FFFF) are no UTF-8: the line is void.
        {"model=V0100\r\nampname=B\xED\xA0\x80r\r\nport=COM2\r\n", [](const CDocument& d) { EXPECT_EQ(d.ampname, "before"); EXPECT_EQ(d.port, "COM2"); }},
        {"model=V0100\r\nampname=B\xC0\xAFr\r\n", [](const CDocument& d) { EXPECT_EQ(d.ampname, "before"); }},
        {"model=V0100\r\nampname=B\xF4\x90\x80\x80r\r\n", [](const CDocument& d) { EXPECT_EQ(d.ampname, "before"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const wxString path = dir.file(wxString::Format("case%d.qcf", n++));
        writeBytes(path, c.body);
        CDocument doc;
        doc.ampname = "before";
        doc.port = "before";
        EXPECT_TRUE(doc.load(path));
        c.check(doc);
    }
}

TEST_F(QcfFile, MissingFileOrModelFails)
{
    CDocument doc;
    doc.temperature = 30.0;
    const wxString missing = dir.file("missing.qcf");
    EXPECT_FALSE(doc.load(missing));
    EXPECT_EQ(doc.documentFilename, missing);
    EXPECT_EQ(doc.temperature, 19.0);

    EXPECT_TRUE(messages.empty());

    // Entries of ours without the model are no configuration: refused, the
    // document as it was.
    const wxString noModel = dir.file("nomodel.qcf");
    writeBytes(noModel, "port=COM9\r\ntemperature=25\r\n");
    doc.temperature = 30.0;
    bool refused = false;
    EXPECT_FALSE(doc.load(noModel, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(doc.temperature, 30.0);
    EXPECT_EQ(doc.documentFilename, missing);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(log.errors.empty());
}

// A document that a refused load must leave exactly as it was.
void fillEarlierDraft(CDocument& doc)
{
    doc.temperature = 30.0;
    doc.documentFilename = "C:\\earlier.qcf";
    doc.dspsetup[0].filename = "C:\\setups\\hall.qds";
    doc.modified = true;
}

void expectEarlierDraft(const CDocument& doc)
{
    EXPECT_EQ(doc.temperature, 30.0);
    EXPECT_EQ(doc.documentFilename, "C:\\earlier.qcf");
    EXPECT_EQ(doc.dspsetup[0].filename, "C:\\setups\\hall.qds");
    EXPECT_TRUE(doc.modified);
}

TEST_F(QcfFile, FileThatCannotBeReadIsRefusedWithAMessage)
{
    const wxString path = dir.file("locked.qcf");
    writeBytes(path, "model=V0150\r\ntemperature=25\r\n");
    // Another program holds the file open without sharing it.
    HANDLE lock = CreateFileW(path.wc_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CDocument doc;
    fillEarlierDraft(doc);
    bool refused = false;
    EXPECT_FALSE(doc.load(path, &refused));
    CloseHandle(lock);
    EXPECT_TRUE(refused);
    expectEarlierDraft(doc);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The configuration file " + path + " could not be read.");
    EXPECT_TRUE(log.errors.empty());
}

// A file without the root "model" entry (a picture renamed .qcf, a text,
// another program's file, entries of ours without it), markup, or one too
// large to be one is no configuration: the document stays as it was.  Only an
// empty file is a configuration without a model.
TEST_F(QcfFile, FileThatIsNoConfigurationLeavesTheDocumentAsItWas)
{
    // The start of a PNG file: binary lines, NUL bytes, control characters.
    static const char kPicture[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x02\x58\0\0\x01\xB1\x08\x02\0\0\0\r\n#=\x01\r\n";
    std::string large = "model=V0150\r\n;";
    large.append(16 * 1024 * 1024, 'x');
    struct Case { const char* what; std::string bytes; bool refused; };
    const Case cases[] = {
        {"picture", std::string(kPicture, sizeof kPicture - 1), true},
        {"plain text", "Notes for the tour\r\n\r\nbring spare cables\r\n", true},
        {"comments and blank lines only", "; nothing here\r\n\r\n# nor here\r\n", true},
        {"larger than 16 MiB", large, true},
        {"empty", "", false},
        {"entries without a model", "port=COM9\r\n", true},
        {"blank space alone", " \r\n\t\r\n\r\n", false},
        {"a byte-order mark and blank lines", "\xEF\xBB\xBF\r\n\r\n", false},
        {"a group alone", "[channel0]\r\n", true},
        {"a channel's entry alone", "[channel3]\r\nmuted=1\r\n", true},
        {"a slot in use by the file's count", "numberOfDspSetups=10\r\n[dspsetup9]\r\nfilename=a.qds\r\n", true},
        {"a channel beyond the fourth", "[channel4]\r\ndelayXLR=2\r\n", true},
        {"a slot beyond the slots in use", "[dspsetup5]\r\nfilename=a.qds\r\n", true},
        {"a root key in a group", "[Device]\r\nmodel=V0150\r\n", true},
        {"keys of ours in another case, without a model", "[CHANNEL1]\r\nDelayDAY=2\r\n", true},
        // Markup written one attribute a line holds lines of the entry form,
        // some named like ours: markup is never a configuration.
        {"markup with an attribute of our name on its own line", "<preset\r\n    temperature=\"24\"/>\r\n", true},
        {"an XML file, one attribute a line",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<amplifier\r\n    model=\"V0150\"\r\n"
         "    port=\"COM3\"\r\n    temperature=\"21.5\">\r\n  <channel index=\"0\"\r\n    delayXLR=\"1.5\"/>\r\n</amplifier>\r\n",
         true},
        {"an HTML page indented", "\r\n  <!DOCTYPE html>\r\n<html>\r\n<body\r\n  port=\"8080\">\r\n</body></html>\r\n", true},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const foreign_files::File& f : foreign_files::all())
        all.push_back({f.what, f.bytes, true});
    int n = 0;
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        const wxString path = dir.file(wxString::Format("file%d.qcf", n++));
        writeBytes(path, c.bytes);
        messages.clear();
        CDocument doc;
        fillEarlierDraft(doc);
        bool refused = !c.refused;
        EXPECT_FALSE(doc.load(path, &refused));
        EXPECT_EQ(refused, c.refused);
        if (c.refused) {
            expectEarlierDraft(doc);
            EXPECT_EQ(messages, std::vector<wxString>{"The file " + path + " is not an amplifier configuration."});
        } else {
            EXPECT_EQ(doc.temperature, 19.0);
            EXPECT_EQ(doc.documentFilename, path);
            EXPECT_TRUE(messages.empty());
        }
    }
    EXPECT_TRUE(log.errors.empty());
}

// A NUL byte ends a text for the toolkit: the line holding one reads as an
// invalid line, and every later line is read and kept on the next save.
TEST_F(QcfFile, LineWithANulByteIsInvalidAndTheLinesAfterItStay)
{
    const wxString path = dir.file("zero-byte.qcf");
    writeBytes(path, std::string("model=V0150\r\nport=CO") + '\0'
                         + "M5\r\ntemperature=25\r\n; tuned on site\r\n[channel0]\r\ndelayXLR=2\r\n");
    CDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.model, 1);
    EXPECT_EQ(doc.port, "com1");
    EXPECT_EQ(doc.temperature, 25.0);
    EXPECT_EQ(doc.channel[0].delayXLR, 2.0);

    doc.channel[1].delayDAY = 3.0;
    ASSERT_TRUE(doc.save(path));
    const std::string bytes = readBytes(path);
    // The line with the NUL byte is written as an empty line.
    EXPECT_EQ(bytes.compare(0, 31, "model=V0150\r\n\r\ntemperature=25\r\n"), 0) << bytes.substr(0, 200);
    EXPECT_NE(bytes.find("; tuned on site\r\n[channel0]\r\ndelayXLR=2\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[channel1]\r\ndelayXLR=0\r\ndelayDAY=3\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

// Hand-edited lines that the parser cannot place read as empty lines, and
// neither a load nor a save of such a file reaches the toolkit's log.
TEST_F(QcfFile, MalformedLinesReadAsEmptyWithoutTheToolkitsLog)
{
    const wxString path = dir.file("edited.qcf");
    const std::string text = "model=V0150\r\nno equals sign here\r\n[channel0\r\ntemperature=25\r\n"
                             "[channel1] left speaker\r\ndelayXLR=2\r\ndelayXLR=3\r\n";
    writeBytes(path, text);
    CDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.temperature, 25.0);       // "[channel0" is no group line
    EXPECT_EQ(doc.channel[0].delayXLR, 0.0);
    EXPECT_EQ(doc.channel[1].delayXLR, 3.0); // the group stands, the later key wins
    doc.temperature = 26.0;
    ASSERT_TRUE(doc.save(path));
    const std::string bytes = readBytes(path);
    EXPECT_NE(bytes.find("no equals sign here\r\n[channel0\r\ntemperature=26\r\n"), std::string::npos) << bytes;
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
    EXPECT_TRUE(messages.empty());
}

TEST_F(QcfFile, ExistingFileKeepsItsLinesAndUnusedSlots)
{
    std::string text = "; written by hand\r\nmodel=V0150\r\n\r\n# the port\r\nport=COM2\r\nnumberOfDspSetups=10\r\n";
    for (int i = 0; i < 10; ++i)
        text += "[dspsetup" + std::to_string(i) + "]\r\nfilename=old" + std::to_string(i) + ".qds\r\n";
    const wxString path = dir.file("ten.qcf");
    writeBytes(path, text);

    CDocument doc;
    ASSERT_TRUE(doc.load(path));
    ASSERT_EQ(doc.numberOfDspSetups, 10);
    doc.numberOfDspSetups = 5;
    doc.dspsetup[0].filename = "new0.qds";
    ASSERT_TRUE(doc.save(path));

    const std::string bytes = readBytes(path);
    const std::string head = "; written by hand\r\nmodel=V0150\r\n\r\n# the port\r\nport=COM2\r\n";
    EXPECT_EQ(bytes.compare(0, head.size(), head), 0) << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("filename=new0.qds\r\n"), std::string::npos);
    for (int i = 5; i < 10; ++i)
        EXPECT_NE(bytes.find("[dspsetup" + std::to_string(i) + "]\r\nfilename=old" + std::to_string(i) + ".qds\r\n"), std::string::npos) << i;

    CDocument back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.numberOfDspSetups, 5);
    EXPECT_TRUE(back.dspsetup[5].filename.empty());
}

TEST_F(QcfFile, ActiveSetupOutsideTheSlotsInUseIsSavedAsNone)
{
    // A draft keeps its active slot when a connection lowers its number of
    // setups; the file then names no active slot.
    struct Case
    {
        int setups;
        int active;
        const char* line;
    };
    const Case cases[] = {
        {5, 4, "activedspsetup=4\r\n"},  {5, 5, "activedspsetup=-1\r\n"},
        {5, 8, "activedspsetup=-1\r\n"}, {5, -1, "activedspsetup=-1\r\n"},
        {300, 299, "activedspsetup=299\r\n"}, {1000, 999, "activedspsetup=999\r\n"},
        {1200, 1000, "activedspsetup=-1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " of " << c.setups);
        CDocument doc;
        doc.numberOfDspSetups = c.setups;
        doc.activedspsetup = c.active;
        const wxString path = dir.file("active.qcf");
        EXPECT_TRUE(doc.save(path));
        EXPECT_NE(readBytes(path).find(c.line), std::string::npos) << readBytes(path).substr(0, 120);
        EXPECT_EQ(doc.activedspsetup, c.active); // the draft itself is left as it is
        wxRemoveFile(path);
    }
}

TEST_F(QcfFile, UnchangedSaveLeavesTheFileAlone)
{
    CDocument doc;
    fillFullDocument(doc);
    const wxString path = dir.file("same.qcf");
    ASSERT_TRUE(doc.save(path));

    // Give the file an old time, so any rewrite would show.
    wxFileName name(path);
    const wxDateTime old(1, wxDateTime::Jan, 2001, 12, 0, 0);
    ASSERT_TRUE(name.SetTimes(&old, &old, nullptr));
    doc.modified = true;
    ASSERT_TRUE(doc.save(path));
    EXPECT_FALSE(doc.modified);
    wxDateTime modTime;
    ASSERT_TRUE(name.GetTimes(nullptr, &modTime, nullptr));
    EXPECT_EQ(modTime, old);

    doc.temperature = 22.0;
    ASSERT_TRUE(doc.save(path));
    ASSERT_TRUE(name.GetTimes(nullptr, &modTime, nullptr));
    EXPECT_NE(modTime, old);
}

TEST_F(QcfFile, UnwritableTargetFailsAndKeepsTheDraft)
{
    CDocument doc;
    doc.documentFilename = "C:\\earlier.qcf";
    doc.modified = true;
    const wxString path = dir.file("no such folder\\x.qcf");
    EXPECT_FALSE(doc.save(path));
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.documentFilename, "C:\\earlier.qcf");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find(path), wxNOT_FOUND) << messages[0];

    // A read-only file that exists is not replaced either.
    const wxString readOnly = dir.file("ro.qcf");
    writeBytes(readOnly, "model=V0100\r\n");
    ASSERT_TRUE(SetFileAttributesW(readOnly.wc_str(), FILE_ATTRIBUTE_READONLY));
    messages.clear();
    EXPECT_FALSE(doc.save(readOnly));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(readBytes(readOnly), "model=V0100\r\n");
    SetFileAttributesW(readOnly.wc_str(), FILE_ATTRIBUTE_NORMAL);
}

// The document a load of `path` gives, and whether the load refused the file
// (quietly: no message).
struct Opened
{
    std::unique_ptr<CDocument> doc{new CDocument};
    bool loaded = false;
    bool refused = false;
};

Opened openQuietly(const wxString& path)
{
    Opened o;
    o.loaded = o.doc->load(path, &o.refused, true);
    return o;
}

// Writes `bytes` to a file `name` in `dir` and opens it quietly: a load that
// takes the file as a configuration when `taken`, else refuses it.
Opened expectOpened(const TempDir& dir, const wxString& name, const std::string& bytes, bool taken)
{
    const wxString path = dir.file(name);
    writeBytes(path, bytes);
    Opened o = openQuietly(path);
    EXPECT_EQ(o.loaded, taken);
    EXPECT_EQ(o.refused, !taken);
    return o;
}

// Markup is told by what the text is: a declaration, a document type, a
// comment or an element opens it.  A configuration whose first line is a note
// or a conflict marker that begins with '<' is no markup, and loads.
TEST_F(QcfFile, MarkupIsToldByWhatTheTextIs)
{
    const std::string config = "model=V0150\r\ntemperature=23\r\n";
    struct Case { const char* what; std::string bytes; bool taken; };
    const Case cases[] = {
        {"a conflict marker first", "<<<<<<< HEAD\r\n" + config + "=======\r\n>>>>>>> stage\r\n", true},
        {"a note in angle brackets first", "<<< checked 2026-12-01 >>>\r\n" + config, true},
        {"a note with an arrow first", "<- left stack\r\n" + config, true},
        {"a note with a heart first", "<3 from the crew\r\n" + config, true},
        {"'<' alone first", "<\r\n" + config, true},
        {"an XML declaration", "<?xml version=\"1.0\"?>\r\n" + config, false},
        {"a processing instruction", "<?xpacket begin=\"\"?>\n" + config, false},
        {"a document type", "<!DOCTYPE html>\r\n" + config, false},
        {"a document type in small letters", "<!doctype html>\r\n" + config, false},
        {"a comment", "<!-- presets -->\r\n" + config, false},
        {"an element with attributes", "<svg width=\"10\">\r\n" + config, false},
        {"an element whose attributes follow on the next lines", "<svg\r\n    " + config, false},
        {"an element without attributes", "<html>\r\n" + config, false},
        {"an element with a namespace prefix", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n" + config, false},
        {"an empty element", "<br/>\r\n" + config, false},
        {"an element after blank lines, a byte-order mark and indentation", "\xEF\xBB\xBF\r\n \r\n\t<svg>\r\n" + config,
         false},
        // A line the reader voids is written as an empty line: markup after it
        // is markup all the same.
        {"an element after a line in another code page", "caf\xE9\r\n<svg\r\n  " + config, false},
        {"an element after a line with a NUL byte", std::string("x\0y", 3) + "\r\n<svg\r\n  " + config, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = expectOpened(dir, wxString::Format("markup%d.qcf", n++), c.bytes, c.taken);
        if (c.taken) {
            EXPECT_EQ(o.doc->temperature, 23.0);
        }
    }
}

// A configuration is text up to its model line.  A byte that no text holds
// (NUL, a control character other than tab, line ends and form feed) before
// that line is the binary header of a file that holds a configuration inside;
// after it, a NUL byte voids its own line only (other such bytes stand in the
// value).  A line in another code page is text in any place.
TEST_F(QcfFile, AConfigurationIsTextUpToItsModelLine)
{
    const std::string config = "model=V0150\r\ntemperature=23\r\n[channel0]\r\ndelayXLR=2\r\n";
    struct Case { const char* what; std::string bytes; bool taken; double delayXLR; };
    const Case cases[] = {
        {"a NUL byte on the line before", std::string("PK\0\0\r\n", 6) + config, false, 0},
        {"a control character on the line before", "\x03\x04\r\n" + config, false, 0},
        {"a control character at the model line's end", "model=V0150\x1A\r\ntemperature=23\r\n", false, 0},
        {"an escape character on the line before", "\x1B[1mbold\x1B[0m\r\n" + config, false, 0},
        {"binary after the model line", "model=V0150\r\n" + std::string("\0\x01", 2) + "\r\ntemperature=23\r\n[channel0]\r\ndelayXLR=2\r\n",
         true, 2},
        {"a control character in a delay's value", "model=V0150\r\ntemperature=23\r\n[channel0]\r\ndelayXLR=2\x02\r\n", true, 2},
        {"a NUL byte on the line of a delay", "model=V0150\r\ntemperature=23\r\n[channel0]\r\ndelayXLR=2" + std::string(1, '\0') + "\r\n",
         true, 0},
        {"a line in another code page before", "; Geb\xE4ude\r\n" + config, true, 2},
        {"tab, form feed and vertical tab before", "\t; tab\r\n\f\r\n\v\r\n" + config, true, 2},
        {"a model line after binary bytes and another before them",
         "model=V0100\r\n" + std::string(1, '\0') + "\r\nmodel=V0150\r\ntemperature=23\r\n", true, 0},
        {"lines ended by CR alone, binary after the model", "model=V0150\rtemperature=23\r\x01\r", true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = expectOpened(dir, wxString::Format("opening%d.qcf", n++), c.bytes, c.taken);
        if (c.taken) {
            EXPECT_EQ(o.doc->temperature, 23.0);
            EXPECT_EQ(o.doc->channel[0].delayXLR, c.delayXLR);
        }
    }
}

// Configurations edited by hand or merged by a version-control tool open
// with every value their entries give; a save over each keeps its note or
// conflict marker on the first line and opens again with the saved values.
TEST_F(QcfFile, HandEditedConfigurationsOpenWithEveryValue)
{
    for (const hand_edited::File& f : hand_edited::all()) {
        SCOPED_TRACE(f.what);
        const wxString path = dir.file(f.name);
        Opened o = expectOpened(dir, f.name, f.bytes, true);
        CDocument& doc = *o.doc;
        EXPECT_EQ(doc.model, f.model);
        EXPECT_EQ(doc.temperature, f.temperature);
        EXPECT_EQ(doc.port, f.port);
        EXPECT_EQ(doc.channel[0].delayXLR, f.delayXLR0);
        EXPECT_EQ(doc.channel[1].muted, f.muted1);

        doc.temperature = 24.5;
        doc.channel[1].muted = !f.muted1;
        EXPECT_TRUE(doc.save(path));
        const Opened back = openQuietly(path);
        EXPECT_TRUE(back.loaded);
        EXPECT_EQ(back.doc->temperature, 24.5);
        EXPECT_EQ(back.doc->channel[1].muted, !f.muted1);
        EXPECT_EQ(back.doc->port, f.port);
        const std::string first = f.bytes.substr(0, f.bytes.find_first_of("\r\n"));
        if (first.find('=') == std::string::npos && !wxString::FromUTF8(first).empty()) {
            EXPECT_EQ(readBytes(path).compare(0, first.size() + 2, first + "\r\n"), 0) << readBytes(path).substr(0, 80);
        }
    }
    EXPECT_TRUE(messages.empty());
}

// What Save writes, Open takes: over whatever a file held before (a
// configuration, one edited by hand or merged, a file of another program,
// binary noise, an empty file), a save writes a file that load takes with
// every value saved, those a file of its own gives.  A target that load took
// keeps its own lines; one that load refused is replaced by that file.
TEST_F(QcfFile, SaveOverAnyPriorContentWritesWhatOpenTakes)
{
    qcf_priors::Generator generate(20261215);
    const std::vector<wxString> containers = {"C:\\setups\\hall.qds", "D:\\tour\\open air.qds"};
    const wxString fresh = dir.file("fresh.qcf");
    int merged = 0;
    int replaced = 0;
    for (int n = 0; n < 300; ++n) {
        std::string what;
        const std::string prior = generate.prior(n, &what);
        SCOPED_TRACE(testing::Message() << "prior " << n << ", " << what);
        std::unique_ptr<CDocument> doc(new CDocument);
        generate.draft(*doc, containers);
        wxRemoveFile(fresh);
        EXPECT_TRUE(doc->save(fresh));
        const Opened reference = openQuietly(fresh);

        const wxString target = dir.file(wxString::Format("target%d.qcf", n));
        writeBytes(target, prior);
        const bool takenBefore = !openQuietly(target).refused;

        EXPECT_TRUE(doc->save(target));
        const Opened back = openQuietly(target);
        EXPECT_TRUE(back.loaded);
        EXPECT_FALSE(back.refused);
        EXPECT_EQ(qcf_priors::differences(*back.doc, *reference.doc), "") << qcf_priors::shown(prior);
        const std::string after = readBytes(target);
        if (!takenBefore) {
            ++replaced;
            EXPECT_TRUE(after == readBytes(fresh)) << "not replaced by the document's own file";
        } else if (prior.find(qcf_priors::keptLine(n)) != std::string::npos) {
            ++merged;
            EXPECT_NE(after.find(qcf_priors::keptLine(n) + "\r\n"), std::string::npos)
                << "the target's lines are gone: " << qcf_priors::shown(prior) << "\nbecame " << qcf_priors::shown(after);
        }
        wxRemoveFile(target);
    }
    // Both roads are taken many times.
    EXPECT_GT(merged, 50);
    EXPECT_GT(replaced, 50);
    EXPECT_TRUE(messages.empty());
}

// A target whose lines would not give back every value saved is replaced by
// the document's own file: one that the save would grow past the largest
// configuration, one whose entry the configuration class will not change
// (an entry marked '!').
TEST_F(QcfFile, TargetWhoseLinesWouldNotGiveBackTheValuesIsReplaced)
{
    std::string nearTheLimit = "model=V0150\r\n; ";
    nearTheLimit.append(16 * 1024 * 1024 - nearTheLimit.size() - 20, 'x');
    nearTheLimit += "\r\n";
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"16 MiB less 18 bytes", nearTheLimit},
        {"an unchangeable entry", "model=V0150\r\n!temperature=30\r\n; tuned on site\r\n"},
    };
    CDocument doc;
    doc.temperature = 22.5;
    const wxString fresh = dir.file("fresh.qcf");
    ASSERT_TRUE(doc.save(fresh));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString path = dir.file("target.qcf");
        writeBytes(path, c.bytes);
        EXPECT_TRUE(openQuietly(path).loaded);
        EXPECT_TRUE(doc.save(path));
        const Opened back = openQuietly(path);
        EXPECT_TRUE(back.loaded);
        EXPECT_EQ(back.doc->temperature, 22.5);
        EXPECT_TRUE(readBytes(path) == readBytes(fresh));
    }
    EXPECT_TRUE(messages.empty());
}

// A save that fails leaves the folder as it was: the target unchanged and no
// temporary file beside it, however often the user tries.
TEST_F(QcfFile, FailedSaveLeavesNothingInTheFolder)
{
    struct Case { const char* what; bool readOnly; bool heldOpen; };
    const Case cases[] = {
        {"a read-only file", true, false},
        {"a file another program holds open, sharing reading only", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const wxString path = folder.file("hall.qcf");
        writeBytes(path, "model=V0100\r\n");
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(path.wc_str(), FILE_ATTRIBUTE_READONLY));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.heldOpen) {
            held = CreateFileW(path.wc_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        CDocument doc;
        doc.temperature = 22.0;
        messages.clear();
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_FALSE(doc.save(path));
        EXPECT_EQ(messages.size(), 3u);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        wxArrayString files;
        wxDir::GetAllFiles(folder.path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(files.size(), 1u) << (files.empty() ? wxString() : files.back());
        EXPECT_EQ(readBytes(path), "model=V0100\r\n");
        SetFileAttributesW(path.wc_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

} // namespace
