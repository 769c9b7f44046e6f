// The printed report: the whole HTML of a small draft, the setup table of each
// setup memory, the delays in metres and milliseconds, the live document's
// names, and the print commands of the main window.
#include "report.h"

#include "app.h"
#include "frame.h"
#include "gui_test.h"
#include "ids.h"

#include <wx/printdlg.h>

#include <clocale>
#include <string>

namespace {

// Fixture for the report tests; every test writes straight into the application's draft or live
// document through draft() and live() and checks the HTML that reportHtml builds from it.
class ReportTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        draft().temperature = 19.0; // the delays are converted at the draft's temperature
    }
    static CDocument& draft() { return wxGetApp().draftDocument; }
    static CDocument& live() { return wxGetApp().liveDocument; }
    // The speed of sound the main window converts both documents' delays at.
    static double speedAtDraft() { return draft().getMeters_per_second(); }

    // The rows of the DSP setup table (text between its header row and its end).
    static wxString setupRows(const wxString& html)
    {
        const wxString head = "<th>Active</th></tr>\n";
        // The setup table is the last table of the report, so its rows run from the end of its
        // header row to the last "</table>".
        const size_t from = html.find(head);
        const size_t to = html.rfind("</table>");
        // When either mark is missing, the text "<no setup table>" is returned so that EXPECT_EQ
        // shows a readable mismatch instead of a substring cut at npos.
        if (from == wxString::npos || to == wxString::npos)
            return "<no setup table>";
        return html.substr(from + head.length(), to - from - head.length());
    }
    static wxString setupRow(int number, const wxString& name, bool active)
    {
        // Each "%%" yields one literal percent sign, so the row holds width="15%" exactly as the
        // report writes it.
        return wxString::Format("<tr><td width=\"15%%\" align=\"right\">%d</td><td width=\"50%%\">%s</td>"
                                "<td width=\"15%%\">%s</td></tr>\n",
                                number, name, active ? "yes" : "no");
    }
    static wxString channelRow(int number, const char* inM, const char* inMs, const char* outM, const char* outMs)
    {
        return wxString::Format("<tr><td>%d</td><td align=\"right\">%s [m]</td><td align=\"right\">%s [ms]</td>"
                                "<td align=\"right\">%s [m]</td><td align=\"right\">%s [ms]</td></tr>\n",
                                number, inM, inMs, outM, outMs);
    }
};

TEST_F(ReportTest, DraftReportInFull)
{
    CDocument& d = draft();
    d.documentFilename = "C:\\configs\\hall.qcf";
    d.port = "COM3";
    d.model = 0;
    // Model 0 with five setup slots is a small memory, so the report lists all five slots, filled
    // or not.
    d.numberOfDspSetups = 5;
    d.numberOfChannels = 4;
    // activedspsetup is 0-based, while the report numbers setups from 1: the value 1 prints as "2
    // (hall.qds)", with the file name only and no folder.
    d.activedspsetup = 1;
    d.channel[0].delayXLR = 1.0;
    d.channel[2].delayDAY = 3.43;
    d.dspsetup[1].filename = "C:\\qds\\hall.qds";
    d.dspsetup[3].filename = "stage.qds";

    const wxString expected =
        "<html><head><title>C:\\configs\\hall.qcf</title></head><body>"
        "<h1>Amplifier configuration Draft</h1>"
        "<h2>Header</h2><table border=\"1\">"
        "<tr><td>Filename:</td><td>C:\\configs\\hall.qcf</td></tr>\n"
        "<tr><td>Port:</td><td>COM3</td></tr>\n"
        "<tr><td>Model:</td><td>V0100</td></tr>\n"
        "<tr><td>Temperature:</td><td>19</td></tr>\n"
        "<tr><td>Active Setup:</td><td>2 (hall.qds)</td></tr>\n"
        "</table><h2>Channels</h2><table border=\"1\">\n<tr><th>Channel</th><th>XLR Input Delay</th>"
        "<th>XLR Input Delay</th><th>DAC Output Delay</th><th>DAC Output Delay</th></tr>\n"
        + channelRow(1, "1.00", "2.9", "0.00", "0.0") + channelRow(2, "0.00", "0.0", "0.00", "0.0")
        + channelRow(3, "0.00", "0.0", "3.43", "10.0") + channelRow(4, "0.00", "0.0", "0.00", "0.0")
        + "</table>\n<h2>DSP Setups</h2>\n<table border=\"1\">\n<tr><th>Setup</th><th>Filename</th>"
          "<th>Active</th></tr>\n"
        + setupRow(1, "[No Setup file choosen yet]", false) + setupRow(2, "hall.qds", true)
        + setupRow(3, "[No Setup file choosen yet]", false) + setupRow(4, "stage.qds", false)
        + setupRow(5, "[No Setup file choosen yet]", false) + "</table>\n</body></html>\n";
    // The delays of 1.0 m and 3.43 m appear as 2.9 ms and 10.0 ms, converted at the 19 degrees set
    // in SetUp.
    EXPECT_EQ(reportHtml(d, true, speedAtDraft()), expected);
    // @PAGENUM@ and @PAGESCNT@ are passed through unchanged in the page header.
    EXPECT_EQ(reportPageHeader(d, true), "Draft C:\\configs\\hall.qcf (@PAGENUM@/@PAGESCNT@)<hr>");
}

TEST_F(ReportTest, SmallSetupMemoriesListEverySlotTheLargeOneOnlyThoseInUse)
{
    struct Case
    {
        const char* name;
        int model, slots;
        // Slots not listed here keep the placeholder "[No Setup file choosen yet]".
        std::vector<int> filled; // 0-based slots with a file
        wxString rows;
    };
    const wxString none = "[No Setup file choosen yet]";
    wxString ten;
    for (int i = 1; i <= 10; ++i)
        ten += setupRow(i, i == 7 ? wxString("b.qds") : none, false);
    const Case cases[] = {
        {"10 slots, one in use", 1, 10, {6}, ten},
        {"300 slots, two in use", 2, 300, {4, 299}, setupRow(5, "b.qds", false) + setupRow(300, "b.qds", false)},
        {"300 slots, none in use", 2, 300, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The draft is reset for every case, so files and slot counts from the previous case do
        // not carry over.
        draft().reset();
        draft().model = c.model;
        draft().numberOfDspSetups = c.slots;
        for (int slot : c.filled)
            draft().dspsetup[slot].filename = "X:\\a\\b.qds";
        const wxString html = reportHtml(draft(), true, speedAtDraft());
        EXPECT_EQ(setupRows(html), c.rows);
        // Whatever the case, the model's name must still appear in a cell of the header table.
        EXPECT_NE(html.find(wxString("<td>") + CDocument::modelName(c.model) + "</td>"), wxString::npos);
    }
}

TEST_F(ReportTest, DraftNeverSavedAndActiveSlotWithoutFile)
{
    draft().numberOfDspSetups = 5;
    draft().activedspsetup = 2; // slot 3, empty
    const wxString html = reportHtml(draft(), true, speedAtDraft());
    // An unsaved draft has an empty filename, which leaves two spaces between "Draft" and the page
    // numbers.
    EXPECT_EQ(reportPageHeader(draft(), true), "Draft  (@PAGENUM@/@PAGESCNT@)<hr>");
    EXPECT_TRUE(html.StartsWith("<html><head><title></title></head><body>"));
    EXPECT_NE(html.find("<tr><td>Filename:</td><td></td></tr>\n"), wxString::npos);
    // An active slot without a file still prints its 1-based number, followed by empty
    // parentheses.
    EXPECT_NE(html.find("<tr><td>Active Setup:</td><td>3 ()</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find(setupRow(3, "[No Setup file choosen yet]", true)), wxString::npos);

    // A negative active setup prints as "None".
    draft().activedspsetup = -1;
    EXPECT_NE(reportHtml(draft(), true, speedAtDraft()).find("<tr><td>Active Setup:</td><td>None</td></tr>\n"), wxString::npos);
}

TEST_F(ReportTest, LiveReportNamesTheAmplifierAndItsSetups)
{
    CDocument& l = live();
    l.ampname = "Stage left";
    l.port = "COM7";
    l.model = 1;
    l.numberOfDspSetups = 10;
    l.numberOfChannels = 2; // an amplifier with fewer channels prints only its own
    l.activedspsetup = 0;
    l.dspsetup[0].filename = "Hall A.qds"; // as the amplifier reported it
    l.channel[1].delayXLR = 1.0;
    // Even the live report receives the speed of sound computed from the draft's temperature.
    const wxString html = reportHtml(l, false, speedAtDraft());
    EXPECT_EQ(reportPageHeader(l, false), "Amplifier Stage left (@PAGENUM@/@PAGESCNT@)<hr>");
    EXPECT_TRUE(html.StartsWith("<html><head><title>Stage left</title></head><body>"
                                "<h1>Current Amplifier configuration</h1>"));
    EXPECT_NE(html.find("<tr><td>Amplifier name:</td><td>Stage left</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find("<tr><td>Active Setup:</td><td>1 (Hall A.qds)</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find(setupRow(1, "Hall A.qds", true)), wxString::npos);
    EXPECT_NE(html.find(channelRow(2, "1.00", "2.9", "0.00", "0.0")), wxString::npos);
    // With two channels, no row for channel 3 may appear.
    EXPECT_EQ(html.find("<tr><td>3</td>"), wxString::npos);
}

TEST_F(ReportTest, NamesThatLookLikeMarkupArePrintedAsTheyAre)
{
    CDocument& l = live();
    l.ampname = "L&R <Main>";
    l.port = "COM<7>";
    l.numberOfDspSetups = 10;
    l.activedspsetup = 0;
    l.dspsetup[0].filename = "a<b>&c.qds";
    const wxString html = reportHtml(l, false, speedAtDraft());
    // The page header escapes &, < and > as HTML entities, just as the title and the table cells
    // do.
    EXPECT_EQ(reportPageHeader(l, false), "Amplifier L&amp;R &lt;Main&gt; (@PAGENUM@/@PAGESCNT@)<hr>");
    EXPECT_TRUE(html.StartsWith("<html><head><title>L&amp;R &lt;Main&gt;</title>")) << html;
    EXPECT_NE(html.find("<tr><td>Amplifier name:</td><td>L&amp;R &lt;Main&gt;</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find("<tr><td>Port:</td><td>COM&lt;7&gt;</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find("<tr><td>Active Setup:</td><td>1 (a&lt;b&gt;&amp;c.qds)</td></tr>\n"), wxString::npos);
    EXPECT_NE(html.find(setupRow(1, "a&lt;b&gt;&amp;c.qds", true)), wxString::npos);
}

TEST_F(ReportTest, DelaysShowTheirWholeTicksInMillisecondsAndADashWhenTheyHaveNone)
{
    struct Case
    {
        double metres;
        const char* m;
        const char* ms;
    };
    // The expected milliseconds match 96 ticks per millisecond: 280/96 = 2.92 prints as 2.9, and
    // 960/96 prints as 10.0.
    const Case cases[] = {
        {1.0, "1.00", "2.9"},    // 280 ticks at 19 degrees
        {3.43, "3.43", "10.0"},  // 960 ticks
        {0.0, "0.00", "0.0"},
        {-0.5, "-0.50", "-"},    // negative: no tick value
        {200.0, "200.00", "-"},  // beyond the largest delay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        draft().channel[0].delayXLR = c.metres;
        // Only the XLR input delay of channel 1 changes, so the output cells stay at 0.00 and 0.0.
        EXPECT_NE(reportHtml(draft(), true, speedAtDraft()).find(channelRow(1, c.m, c.ms, "0.00", "0.0")), wxString::npos);
    }
}

// The delays convert at the speed of sound the caller passes (the main
// window passes the draft's), whatever the application's documents hold.
TEST_F(ReportTest, DelaysConvertAtTheSpeedOfSoundPassedIn)
{
    CDocument l;
    l.numberOfChannels = 1;
    // Neither this temperature nor the draft's 40 degrees is used; only the speed passed to
    // reportHtml counts.
    l.temperature = 30.0;
    l.channel[0].delayXLR = 3.43;
    draft().temperature = 40.0;
    struct Case
    {
        double celsius;
        const char* ms;
    };
    // The metres column stays "3.43" in every case; only the milliseconds follow the speed, for
    // example 1031/96 = 10.74, which prints as 10.7.
    const Case cases[] = {
        {19.0, "10.0"},  // 960 ticks
        {-20.0, "10.7"}, // 1031 ticks at 319.1 m/s
        {40.0, "9.7"},   // 927 ticks at 354.9 m/s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        // A fresh CDocument serves only to turn a temperature into a speed of sound.
        CDocument air;
        air.temperature = c.celsius;
        const wxString html = reportHtml(l, false, air.getMeters_per_second());
        EXPECT_NE(html.find(channelRow(1, "3.43", c.ms, "0.00", "0.0")), wxString::npos) << html;
    }
}

TEST_F(ReportTest, NumbersUseTheUsersDecimalSeparator)
{
    // setlocale may overwrite the string it returns on its next call, so the old name is copied
    // before the locale is changed.
    const std::string former = std::setlocale(LC_NUMERIC, nullptr);
    // The test is skipped only when both locale names fail, and in that case the locale was never
    // changed.
    if (std::setlocale(LC_NUMERIC, "German_Germany.1252") == nullptr && std::setlocale(LC_NUMERIC, "de-DE") == nullptr)
        GTEST_SKIP() << "no German locale in this runtime";
    draft().channel[0].delayXLR = 3.43;
    const wxString html = reportHtml(draft(), true, speedAtDraft());
    // The old locale is restored before any expectation, so a failure here does not leave comma
    // decimals for later tests.
    std::setlocale(LC_NUMERIC, former.c_str());
    // All four numbers, metres and milliseconds alike, use the comma as decimal separator.
    EXPECT_NE(html.find(channelRow(1, "3,43", "10,0", "0,00", "0,0")), wxString::npos);
}

// The main window's print commands end in the system's print dialog.
TEST_F(ReportTest, PrintCommandsOpenThePrintDialog)
{
    // The frame is released through Destroy at the end rather than with delete, as wxWidgets does
    // for top-level windows.
    CFrame* frame = new CFrame();
    for (int id : {int(ID_PRINT_DRAFT), int(ID_PRINT_AMP)}) {
        SCOPED_TRACE(id);
        DialogAnswers dialogs;
        // Each dialog shown must be a print dialog, and it is answered with Cancel, so nothing is
        // printed.
        dialogs.expect([](wxDialog* dialog) {
            EXPECT_NE(dynamic_cast<wxPrintDialogBase*>(dialog), nullptr) << dialog->GetTitle();
            return int(wxID_CANCEL);
        });
        wxCommandEvent command(wxEVT_MENU, id);
        // ProcessEvent handles the menu command before it returns, so the number of dialogs shown
        // can be checked straight after.
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(dialogs.shown(), 1);
    }
    frame->Destroy();
}

} // namespace
