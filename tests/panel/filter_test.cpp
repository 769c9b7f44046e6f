// What needs no panel window: the setup list filter, the port list read from
// the registry, and the checks of a typed delay or temperature.
#include "channel.h"
#include "delayinput.h"
#include "gui_test.h"
#include "messages.h"
#include "panel.h"
#include "serialports.h"

#include <windows.h>

#include <vector>

namespace {

// Each row runs a file name and filter through CPanel::matches: an empty filter matches every
// name, a plain filter is a substring test that ignores case, " OR " splits before " AND ", and a
// leading ":" makes the rest a regular expression, where a broken one such as ":[" matches
// nothing.
TEST(PanelFilter, MatchesFileNamesAsTheFilterBoxSays)
{
    // The filter as the faces pass it: trailing blanks removed.
    struct Case
    {
        const char* name;
        const char* filter;
        // The result CPanel::matches must give for this name and filter.
        bool matches;
    };
    const Case cases[] = {
        {"", "", true},
        {"any.qds", "", true},
        {"lab.qds", "AB", true},
        {"ABC.qds", "AB", true},
        {"xyz.qds", "AB", false},
        {"", "AB", false},
        {"x1.qds", "X OR Y", true},
        {"y1.qds", "X OR Y", true},
        {"z1.qds", "X OR Y", false},
        {"xy.qds", "X AND Y", true},
        {"x.qds", "X AND Y", false},
        // " OR " splits first: "X AND Y" literally, or Z.
        {"x and y.qds", "X AND Y OR Z", true},
        {"z.qds", "X AND Y OR Z", true},
        {"xy.qds", "X AND Y OR Z", false},
        // An empty part is contained in every name.
        {"q.qds", "A OR ", true},
        // " OR" (the trailing blank removed) is a plain substring.
        {"a or b.qds", " OR", true},
        {"orb.qds", " OR", false},
        {"Alpha.qds", ":^A", true},
        {"alpha.qds", ":^A", true},
        {"beta.qds", ":^A", false},
        {"Alpha.qds", ":[", false},
        {"Lab.qds", "ab", true},
        {"x1.qds", "x or y", true}, // the words in any case
        // The expression keeps its class names; case is ignored.
        {"intro 1.qds", ":[[:digit:]]\\.qds$", true},
        {"intro.qds", ":[[:digit:]]\\.QDS$", false},
    };
    for (const Case& c : cases) {
        // Without the trace a failing row would not say which pair it was, since every row checks
        // through the same line.
        SCOPED_TRACE(wxString::Format("%s / %s", c.name, c.filter).ToStdString());
        EXPECT_EQ(CPanel::matches(c.name, c.filter), c.matches);
    }
}

TEST(PanelFilter, InvalidExpressionLogsNothing)
{
    // Every message that reaches the active log target lands in DoLogTextAtLevel, so a count above
    // zero means the broken expression reported something.
    struct Counter : wxLog
    {
        int count = 0;
        void DoLogTextAtLevel(wxLogLevel, const wxString&) override { ++count; }
    };
    Counter* counter = new Counter;
    // The former target is kept so it can be put back for later tests.
    wxLog* former = wxLog::SetActiveTarget(counter);
    EXPECT_FALSE(CPanel::matches("a.qds", ":(["));
    // Pending messages are flushed while the counter is still active, so a buffered message is
    // counted too.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(former);
    EXPECT_EQ(counter->count, 0);
    // The counter is deleted only after the former target is back, so the log no longer points at
    // it.
    delete counter;
}

TEST(SerialPorts, StringValuesUpToTheirFirstZeroInValueOrder)
{
    const wchar_t* path = L"Software\\QuorvantisTests\\PanelSerialPorts";
    // A key left behind by an earlier run would add values, so it is removed before writing.
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count is taken as given, so a value can be written with or without its terminating
    // zero or with text after it.
    auto setString = [key](const wchar_t* name, const wchar_t* data, DWORD bytes) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
    };
    // Five characters hold "COM1" and its terminating zero.
    setString(L"\\Device\\Serial0", L"COM1", 5 * sizeof(wchar_t));
    const DWORD number = 7;
    // A number among the strings must be skipped: only the three string values come back.
    RegSetValueExW(key, L"\\Device\\Other", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    setString(L"\\Device\\Serial1", L"COM10", 5 * sizeof(wchar_t)); // no terminating zero
    // Ten characters carry "COM2", a zero and "junk"; the name must stop at that first zero.
    setString(L"\\Device\\Serial2", L"COM2\0junk", 10 * sizeof(wchar_t));
    RegCloseKey(key);

    const wxArrayString names = readSerialPortNames(HKEY_CURRENT_USER, path);
    // The key is removed before the assertions so a failing one does not leave it in the registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "COM1");
    EXPECT_EQ(names[1], "COM10");
    EXPECT_EQ(names[2], "COM2");

    // A missing key yields an empty list rather than an error.
    EXPECT_TRUE(readSerialPortNames(HKEY_CURRENT_USER, L"Software\\QuorvantisTests\\NoSuchKey").empty());
}

class InputChecks : public GuiTest
{
protected:
    // Message boxes go to the hook, which records the text, checks for the error icon and answers
    // OK at once, so no dialog waits for a click.
    void SetUp() override
    {
        GuiTest::SetUp();
        setMessageHook([this](const wxString& text, long style) {
            shown.push_back(text);
            EXPECT_TRUE(style & wxICON_ERROR) << text;
            return int(wxOK);
        });
        // The largest delay in meters the messages quote, from the maximum tick count at the
        // application's speed of sound.
        max = CChannel::tick2meter(CChannel::maxTicks, wxGetApp().speedOfSound());
    }
    void TearDown() override
    {
        // An empty hook puts the normal message boxes back.
        setMessageHook(MessageHook());
        GuiTest::TearDown();
    }
    CDocument& doc = wxGetApp().draftDocument;
    std::vector<wxString> shown;
    double max = 0;
};

TEST_F(InputChecks, DelayIsCheckedAloneAndAgainstBothPairs)
{
    // The index counts from 0 for Channel 1, and false edits delayXLR while true edits delayDAY;
    // all three texts give the same message.
    EXPECT_EQ(editDelay(doc, 0, false, "x", nullptr), InputResult::Invalid);
    EXPECT_EQ(editDelay(doc, 0, false, "1.5m", nullptr), InputResult::Invalid);
    EXPECT_EQ(editDelay(doc, 0, false, "-1", nullptr), InputResult::Invalid);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "The data input does not form a positive floating-point number");
    shown.clear();

    // Channel 1's delayXLR is already 0, so "0" changes nothing.
    EXPECT_EQ(editDelay(doc, 0, false, "0", nullptr), InputResult::Unchanged);
    EXPECT_EQ(editDelay(doc, 1, true, "1.234", nullptr), InputResult::Accepted);
    EXPECT_EQ(doc.channel[1].delayDAY, 1.234);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(editDelay(doc, 1, true, "1.234", nullptr), InputResult::Unchanged);
    EXPECT_TRUE(shown.empty());

    // 200 meters fails the single-value check before any pair sum is looked at.
    EXPECT_EQ(editDelay(doc, 0, false, "200", nullptr), InputResult::Invalid);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], wxString::Format("The delay %.2f in meters is too big for the AMP, highest value possible is %.2f",
                                         200.0, max));
    shown.clear();

    // Channels 3 and 4 already beyond their pair's limit (a loaded file):
    // an edit of channel 1 is refused with their message and put back.
    doc.channel[2].delayXLR = 60;
    doc.channel[3].delayDAY = 60;
    // Restored means the value was refused and the old one kept: delayXLR stays 0 even though only
    // channels 3 and 4 are over.
    EXPECT_EQ(editDelay(doc, 0, false, "2", nullptr), InputResult::Restored);
    EXPECT_EQ(doc.channel[0].delayXLR, 0.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].StartsWith("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum of"));
    shown.clear();

    doc.channel[2].delayXLR = 0;
    doc.channel[0].delayDAY = 100;
    // The pair sum is 100 + 1.234 + 20 = 121.234, over max.
    EXPECT_EQ(editDelay(doc, 1, false, "20", nullptr), InputResult::Restored);
    EXPECT_EQ(doc.channel[1].delayXLR, 0.0);
    ASSERT_EQ(shown.size(), 1u);
    // The message offers 20 minus this excess, the largest entry that keeps the sum at max.
    const double excess = 100 + 1.234 + 20 - max;
    EXPECT_EQ(shown[0], wxString::Format("The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of %.2f "
                                         "meters by %.2f meters. The maximum value you may use is %.2f meters",
                                         max, excess, 20 - excess));
}

TEST_F(InputChecks, TemperatureRangeThresholdAndAdoption)
{
    bool adopted = true;
    // The range is open at both ends: -50 and 100 are refused like text, trailing letters and an
    // empty entry.
    for (const char* bad : {"-50", "100", "warm", "20C", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(editTemperature(doc, bad, nullptr, &adopted), InputResult::Invalid);
    }
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "The temperature input does not form a floating-point number between -50.0 and 100.0");
    shown.clear();
    // The temperature keeps its starting value of 19 after every refused entry.
    EXPECT_EQ(doc.temperature, 19.0);

    // Entries within 0.01 of the current 19 count as no change and leave the document unmodified.
    for (const char* same : {"19.004", "19.01", "18.99"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(editTemperature(doc, same, nullptr, &adopted), InputResult::Unchanged);
    }
    EXPECT_FALSE(doc.modified);

    // A full pair 1+2 at 19 degrees: colder air scales it down once.
    doc.channel[0].delayXLR = 50;
    doc.channel[1].delayDAY = 60;
    doc.channel[2].delayXLR = 1;
    EXPECT_EQ(editTemperature(doc, "-40", nullptr, &adopted), InputResult::Accepted);
    EXPECT_TRUE(adopted);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.temperature, -40.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The delay sum of Channel 1 and 2 Input+Output exceeds the maximum for the new temperature. "
                        "Delays are adopted.");
    EXPECT_LT(doc.channel[0].delayXLR, 50.0);
    // The scaled delay is a whole number of hundredths, as the product with 100 shows.
    EXPECT_EQ(doc.channel[0].delayXLR * 100, std::trunc(doc.channel[0].delayXLR * 100));
    EXPECT_EQ(doc.channel[2].delayXLR, 1.0);
    shown.clear();

    // Warmer air never changes a delay.
    const double before = doc.channel[1].delayDAY;
    // Going from -40 to 40 raises the limit, so adopted reports false and no delay moves.
    EXPECT_EQ(editTemperature(doc, "40", nullptr, &adopted), InputResult::Accepted);
    EXPECT_FALSE(adopted);
    EXPECT_EQ(doc.channel[1].delayDAY, before);
    EXPECT_TRUE(shown.empty());
}

} // namespace
