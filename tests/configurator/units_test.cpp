// Delay units: metres in documents, ticks of 1/96000 s on the wire.
#include "app.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cmath>
#include <limits>

namespace {

// The tests change the application's shared documents, so each test starts with a draft at 19 °C
// and leaves both draft and live at 19 °C.
class Units : public ::testing::Test
{
protected:
    void SetUp() override { wxGetApp().draftDocument.temperature = 19.0; }
    void TearDown() override
    {
        wxGetApp().draftDocument.temperature = 19.0;
        wxGetApp().liveDocument.temperature = 19.0;
    }
};

TEST_F(Units, SpeedOfSoundAtNineteenDegrees)
{
    // The expected 331.5 m/s at 0 °C and 342.84 at 19 °C match 331.5 × √(1 + 19/273.15).
    EXPECT_NEAR(wxGetApp().draftDocument.getMeters_per_second(), 342.84, 0.01);
    CDocument cold;
    cold.temperature = 0.0;
    EXPECT_DOUBLE_EQ(cold.getMeters_per_second(), 331.5);
}

TEST_F(Units, MetresToTicks)
{
    struct Case { double metres; bool ok; int ticks; };
    // Metres per tick at the draft speed: 342.84 / 96000 ≈ 0.0035713 m. So 116.96 m is about
    // 32750.4 ticks, truncated to 32750, and 116.97 m about 32753 ticks, past the largest delay.
    const double perTick = wxGetApp().draftDocument.getMeters_per_second() / 96000.0;
    const Case cases[] = {
        {0.0, true, 0},
        {116.96, true, 32750},
        {116.97, false, -7},
        {100.9 * perTick, true, 100},  // truncated, not rounded
        {-0.001, false, -7},
        {std::nan(""), false, -7},
        {std::numeric_limits<double>::infinity(), false, -7},
        {-std::numeric_limits<double>::infinity(), false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        // -7 is a sentinel: every failing case expects it unchanged, so a rejected length never
        // writes the output.
        int ticks = -7;
        EXPECT_EQ(CChannel::meter2tick(c.metres, wxGetApp().speedOfSound(), &ticks), c.ok);
        EXPECT_EQ(ticks, c.ticks);
        // A null output pointer gives the same verdict, so the call also serves as a plain check.
        EXPECT_EQ(CChannel::meter2tick(c.metres, wxGetApp().speedOfSound(), nullptr), c.ok);
    }
}

TEST_F(Units, NoConversionWithoutAFiniteSpeedOfSound)
{
    // A draft temperature that gives no speed of sound (infinite, or below
    // absolute zero) converts no length, not even 0 m.
    for (double t : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::nan(""), -300.0}) {
        SCOPED_TRACE(t);
        // Only the draft temperature is changed; TearDown restores it.
        wxGetApp().draftDocument.temperature = t;
        int ticks = -7;
        EXPECT_FALSE(CChannel::meter2tick(1.0, wxGetApp().speedOfSound(), &ticks));
        EXPECT_FALSE(CChannel::meter2tick(0.0, wxGetApp().speedOfSound(), &ticks));
        EXPECT_EQ(ticks, -7);
    }
}

TEST_F(Units, LargestDelayIs32751Ticks)
{
    int ticks = 0;
    const double speed = wxGetApp().speedOfSound();
    // 32751 ticks to metres and back must pass; one tick more must be rejected.
    EXPECT_TRUE(CChannel::meter2tick(CChannel::tick2meter(32751, speed), speed, &ticks));
    EXPECT_GE(ticks, 32750);  // the round trip may land a hair below 32751
    EXPECT_FALSE(CChannel::meter2tick(CChannel::tick2meter(32752, speed), speed, &ticks));
}

TEST_F(Units, OnlyTheDraftTemperatureCounts)
{
    const double before = CChannel::tick2meter(1000, wxGetApp().speedOfSound());
    // speedOfSound follows the draft document only, so a hotter live document changes nothing.
    wxGetApp().liveDocument.temperature = 40.0;
    EXPECT_DOUBLE_EQ(CChannel::tick2meter(1000, wxGetApp().speedOfSound()), before);
    wxGetApp().draftDocument.temperature = 40.0;
    // Warmer air carries sound faster, so 1000 ticks span more metres.
    EXPECT_GT(CChannel::tick2meter(1000, wxGetApp().speedOfSound()), before);
}

TEST(Document, ResetKeepsPortAndName)
{
    CDocument doc;
    doc.port = "com3";
    doc.ampname = "Stage left";
    doc.temperature = 30.0;
    doc.activedspsetup = 2;
    doc.model = 2;
    doc.modified = true;
    doc.channel[3].muted = true;
    // Index 999 lies far past the default five setups, yet reset clears it too.
    doc.dspsetup[999].filename = "x.qds";
    doc.reset();
    EXPECT_EQ(doc.port, "com3");
    EXPECT_EQ(doc.ampname, "Stage left");
    EXPECT_EQ(doc.temperature, 19.0);
    EXPECT_EQ(doc.activedspsetup, -1);
    EXPECT_EQ(doc.model, 0);
    EXPECT_FALSE(doc.modified);
    EXPECT_FALSE(doc.channel[3].muted);
    EXPECT_TRUE(doc.dspsetup[999].filename.empty());
    // reset() without an argument restores the default sizes, five DSP setups and four channels.
    EXPECT_EQ(doc.numberOfDspSetups, 5);
    EXPECT_EQ(doc.numberOfChannels, 4);

    CDocument amp;
    amp.model = 2;
    amp.numberOfDspSetups = 300;
    amp.numberOfChannels = 2;
    // reset(amp) takes the model and both sizes from the given document.
    doc.reset(amp);
    EXPECT_EQ(doc.model, 2);
    EXPECT_EQ(doc.numberOfDspSetups, 300);
    EXPECT_EQ(doc.numberOfChannels, 2);
}

// The name is what follows the last backslash, slash or drive colon; a path ending in a separator
// yields an empty name.
TEST(App, FileNameFromPath)
{
    struct Case { const char* path; const char* name; };
    const Case cases[] = {
        {"C:\\setups\\b.qds", "b.qds"},
        {"C:b.qds", "b.qds"},
        {"x/y/b.qds", "b.qds"},
        {"b.qds", "b.qds"},
        {"C:\\setups\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CApp::fileNameFromPath(c.path), c.name);
    }
}

TEST(App, ProgramDirectoryIsTheFolderOfTheRunningProgram)
{
    const wxString dir = CApp::findProgramDirectory();
    EXPECT_FALSE(dir.empty());
    // No trailing backslash, so a file name is joined with "\\", as the next check does.
    EXPECT_NE(dir.Last(), '\\');
    EXPECT_TRUE(wxFileExists(dir + "\\configurator_tests.exe"));
}

} // namespace
