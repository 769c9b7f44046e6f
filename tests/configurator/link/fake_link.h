// A scripted amplifier link for the unit tests: a virtual clock that sleeps by
// moving time forward, a port whose bytes arrive at set times of that clock,
// an amplifier that answers the port's writes from a table, and a host that
// records what the window would have shown.
#pragma once

#include "amplink.h"
#include "amplinkhost.h"
#include "linkclock.h"
#include "messages.h"
#include "serport.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class VirtualClock : public CLinkClock
{
public:
    long long millis() override { return now; }
    void sleep(unsigned ms) override { now += ms; }
    long long now = 0;
};

class ScriptedPort : public wxIOBase
{
public:
    explicit ScriptedPort(VirtualClock& clock) : clock(clock) {}

    int CloseDevice() override
    {
        open = false;
        ++closeCount;
        return 0;
    }
    int OpenDevice(const char* device, void* settings) override
    {
        openedPaths.push_back(device);
        openedSettings.push_back(*static_cast<wxSerialPortSettings*>(settings));
        if (openResult == 0 || openResult < -1)
            open = true; // after -2 and beyond the handle stays open
        return openResult;
    }
    bool IsOpen() override { return open; }
    int Read(char* buffer, unsigned size) override
    {
        ++reads;
        if (!open || readFails || (clock.now >= failReadsFrom && clock.now < failReadsUntil))
            return -1;
        unsigned n = 0;
        while (n < size && n < maxChunk && !incoming.empty() && incoming.front().due <= clock.now) {
            buffer[n++] = incoming.front().byte;
            incoming.pop_front();
        }
        return static_cast<int>(n);
    }
    int Write(const char* buffer, unsigned size) override
    {
        if (!open || writeFails)
            return -1;
        const std::string bytes(buffer, size);
        written.push_back(bytes);
        if (onWrite)
            onWrite(bytes);
        return static_cast<int>(size);
    }

    // Waiting until the bytes written have left (wxSERIAL_IOCTL_DRAIN) is
    // recorded: how many writes had been made, and when.
    int Ioctl(int request, void*) override
    {
        if (request != wxSERIAL_IOCTL_DRAIN)
            return -1;
        drains.push_back({written.size(), clock.now});
        return open ? 0 : -1;
    }

    // Bytes that the amplifier sends, arriving `afterMs` from now.
    void arrive(const std::string& bytes, long long afterMs = 0)
    {
        const long long due = clock.now + afterMs;
        for (const char c : bytes)
            incoming.push_back({due, c});
    }
    // Bytes that the amplifier sends at a line's rate, `bytesPerMs` of them
    // each millisecond, the first `afterMs` from now or once the bytes still
    // on their way have come.
    void arriveAtLineRate(const std::string& bytes, long long afterMs, double bytesPerMs)
    {
        long long start = clock.now + afterMs;
        if (!incoming.empty())
            start = std::max(start, incoming.back().due);
        for (size_t i = 0; i < bytes.size(); ++i)
            incoming.push_back({start + static_cast<long long>(static_cast<double>(i) / bytesPerMs), bytes[i]});
    }
    // Everything written, one command after the other.
    std::string wire() const
    {
        std::string all;
        for (const auto& w : written)
            all += w;
        return all;
    }
    size_t pending() const { return incoming.size(); }
    void clear() { incoming.clear(); }

    VirtualClock& clock;
    bool open = false;
    bool readFails = false;
    long long failReadsFrom = -1, failReadsUntil = -1; // reads in this span of time fail
    bool writeFails = false;
    int openResult = 0;
    unsigned maxChunk = 100000; // a read delivers at most this many bytes
    int reads = 0;
    int closeCount = 0;
    std::vector<std::string> openedPaths;
    std::vector<wxSerialPortSettings> openedSettings;
    std::vector<std::string> written;
    std::function<void(const std::string&)> onWrite;
    struct Drain
    {
        size_t writes;  // the writes made before it
        long long when; // the clock's time
    };
    std::vector<Drain> drains;

private:
    struct Byte
    {
        long long due;
        char byte;
    };
    std::deque<Byte> incoming;
};

// The amplifier behind the scripted port: it repeats each command and gives
// the answer of the table (or "Wrong command !" to the probe), followed by
// ACK from firmware 250 on.  Commands that the table does not name are taken
// as set commands: their echo alone.
class FakeAmp
{
public:
    explicit FakeAmp(ScriptedPort& port) : port(port)
    {
        port.onWrite = [this](const std::string& command) { answer(command); };
    }

    // The text that follows the echo of `command`.
    void says(const std::string& command, const std::string& text) { replies[command] = command + text; }
    // The whole reply to `command`, echo included (for wrong echoes and modems).
    void whole(const std::string& command, const std::string& whole) { replies[command] = whole; }
    void silentTo(const std::string& command) { silent[command] = true; }

    // A fully working amplifier of a firmware version, model and setups.
    void standard(int fw, int setups = 10)
    {
        firmware = fw;
        says("status\r", "Panel communication: OK\rActive DSP setup: 002\r");
        says("version\r", "FWV" + std::to_string(fw) + " 2007-03-01\r");
        says("getnsu\r", std::to_string(setups) + "\r");
        says("nm\r", "Stage left\r");
        says("delay\r", "Delay IN1=00096\rDelay OUT1=00000\rDelay IN2=00000\rDelay OUT2=00192\r"
                        "Delay IN3=00000\rDelay OUT3=00000\rDelay IN4=00000\rDelay OUT4=00000\rdelayt019\r");
        says("pwr?\r", "y\r");
    }

    void answer(const std::string& command)
    {
        if (!alive || silent.count(command))
            return;
        if (onlyAt != 0 && (port.openedSettings.empty() || port.openedSettings.back().baud != onlyAt))
            return;
        std::string reply;
        const auto it = replies.find(command);
        if (it != replies.end())
            reply = it->second;
        else if (command == "HH\r")
            reply = "HH\rWrong command !\r";
        else if (command.size() == 10 && command[0] == 'n' && command[2] == 0x03)
            reply = "n\r"; // the reset sequence: whatever comes is discarded
        else
            reply = command;
        if (firmware >= 250 && ack)
            reply += '\x06';
        if (bytesPerMs > 0)
            port.arriveAtLineRate(reply, latencyMs, bytesPerMs);
        else
            port.arrive(reply, latencyMs);
    }

    ScriptedPort& port;
    int firmware = 310;
    bool ack = true;
    bool alive = true;
    long long latencyMs = 5;
    double bytesPerMs = 0; // a reply paced at a line's rate (5.76 at 57600 baud); 0: all at once
    wxBaud onlyAt = 0; // answers only at this rate (0: at any)
    std::map<std::string, std::string> replies;
    std::map<std::string, bool> silent;
};

// Records what the main window would have shown and done.
class RecordingHost : public CAmpLinkHost
{
public:
    void setStatusText(const wxString& text) override
    {
        status = text;
        calls.push_back("status:" + text.ToStdString());
    }
    void beginBusyCursor() override { ++busy; }
    void endBusyCursor() override { --busy; }
    wxString portBoxText() override { return portBox; }
    void setConnected(bool connected) override { calls.push_back(connected ? "setConnected(1)" : "setConnected(0)"); }
    void showDocument(bool reload) override { calls.push_back(reload ? "showDocument(1)" : "showDocument(0)"); }
    void liveFileUploaded(int setup, bool ensureVisible) override
    {
        calls.push_back("liveFileUploaded(" + std::to_string(setup) + "," + (ensureVisible ? "1" : "0") + ")");
    }
    void scrollLiveToSetup(int setup) override { calls.push_back("scrollLiveToSetup(" + std::to_string(setup) + ")"); }
    void beginLiveUpload() override { calls.push_back("beginLiveUpload"); }
    void endLiveUpload() override { calls.push_back("endLiveUpload"); }
    void startReceiveTimer() override
    {
        timerRunning = true;
        calls.push_back("startReceiveTimer");
    }
    void stopReceiveTimer() override
    {
        timerRunning = false;
        calls.push_back("stopReceiveTimer");
    }

    // The calls other than status texts, in order.
    std::vector<std::string> panelCalls() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.compare(0, 7, "status:") != 0)
                out.push_back(c);
        return out;
    }

    // The status texts, in order.
    std::vector<std::string> statusTexts() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.compare(0, 7, "status:") == 0)
                out.push_back(c.substr(7));
        return out;
    }

    wxString portBox = "COM7";
    wxString status;
    int busy = 0;
    bool timerRunning = false;
    std::vector<std::string> calls;
};

// What a message box would have shown.
struct ShownMessage
{
    wxString text;
    long style;
};

// Every message from now on goes into `messages`, answered OK.
inline void recordMessages(std::vector<ShownMessage>& messages)
{
    setMessageHook([&messages](const wxString& text, long style) {
        messages.push_back({text, style});
        return wxOK;
    });
}

// The icon part of a message box style.
inline long iconOf(long style)
{
    return style & (wxICON_ERROR | wxICON_EXCLAMATION | wxICON_INFORMATION | wxICON_QUESTION);
}
