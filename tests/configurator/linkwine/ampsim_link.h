// The link over the real serial port to the amplifier simulator, with the
// simulator's transcript of the bytes it received.
#pragma once

#include "ampsim_fixture.h"
#include "app.h"
#include "fake_link.h"
#include "serport.h"

#include <gtest/gtest.h>

#include <memory>

class AmpSimLinkTest : public ::testing::Test
{
protected:
    AmpSimLinkTest()
        : live(wxGetApp().liveDocument)
        , draft(wxGetApp().draftDocument)
        , link(serial, host, clock, live, draft)
    {
    }

    void SetUp() override
    {
        live.reset();
        draft.reset();
        recordMessages(messages);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One transcript per test (they run in parallel); parameterised
        // tests carry a "/" in their names.
        logName = std::string("linkwine-") + info->test_suite_name() + "-" + info->name() + ".log";
        for (char& c : logName)
            if (c == '/')
                c = '-';
        DeleteFileA(("Z:" + std::string(QV_WINEPREFIX_UNIX) + "/" + logName).c_str());
    }
    void TearDown() override
    {
        serial.CloseDevice();
        sim.reset();
        setMessageHook(MessageHook());
    }

    // Starts the simulator with these switches and its transcript, and puts
    // its port into the live panel's port box.
    void start(const std::string& switches)
    {
        sim.reset(new AmpSimFixture("--log " + std::string(QV_WINEPREFIX_UNIX) + "/" + logName + " " + switches));
        ASSERT_TRUE(sim->running()) << sim->error();
        host.portBox = sim->port();
    }

    // Every byte the simulator received, in order.
    std::string received() const
    {
        return AmpSimFixture::sentBytes(AmpSimFixture::readAll("Z:" + std::string(QV_WINEPREFIX_UNIX) + "/" + logName));
    }

    // The command lines received after the presence probe of the connection.
    std::vector<std::string> commandsAfterProbe() const
    {
        const std::string bytes = received();
        const size_t probe = bytes.find("HH\r");
        std::vector<std::string> lines;
        if (probe == std::string::npos)
            return lines;
        size_t pos = probe + 3;
        while (pos < bytes.size()) {
            size_t cr = bytes.find('\r', pos);
            if (cr == std::string::npos)
                cr = bytes.size();
            lines.push_back(bytes.substr(pos, cr - pos));
            pos = cr + 1;
        }
        return lines;
    }

    static long icon(long style) { return iconOf(style); }

    wxSerialPort serial;
    CLinkClock clock;
    RecordingHost host;
    CDocument& live;
    CDocument& draft;
    CAmpLink link;
    std::unique_ptr<AmpSimFixture> sim;
    std::string logName;
    std::vector<ShownMessage> messages;
};
