// The link under test over the scripted port, the virtual clock and the
// recording host, with the application's live and draft documents and every
// message recorded (and answered OK).
#pragma once

#include "app.h"
#include "fake_link.h"

#include <gtest/gtest.h>

class LinkTest : public ::testing::Test
{
protected:
    LinkTest()
        : port(clock)
        , amp(port)
        , live(wxGetApp().liveDocument)
        , draft(wxGetApp().draftDocument)
        , link(port, host, clock, live, draft)
    {
    }

    void SetUp() override
    {
        live.reset();
        draft.reset();
        live.port = "com1";
        draft.port = "com1";
        recordMessages(messages);
    }
    void TearDown() override { setMessageHook(MessageHook()); }

    // The port open and the live document set to an amplifier of this firmware.
    void connectedAt(int fw)
    {
        port.open = true;
        live.firmwareVersion = fw;
        amp.firmware = fw;
    }

    static long icon(long style) { return iconOf(style); }

    VirtualClock clock;
    ScriptedPort port;
    FakeAmp amp;
    RecordingHost host;
    CDocument& live;
    CDocument& draft;
    CAmpLink link;
    std::vector<ShownMessage> messages;
};
