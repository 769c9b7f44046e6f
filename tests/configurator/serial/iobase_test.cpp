// The parts of the serial classes that need no device: the generic reads and
// writes of wxIOBase over a scripted device, the one-shot timer, and the
// settings text.
#include "iobase.h"
#include "serport.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out a script of chunks, one per Read (an empty chunk reads as
// nothing arrived, a chunk "\x01FAIL" as a failed read); takes writes up to
// a byte budget per call.
class ScriptedDevice : public wxIOBase
{
public:
    explicit ScriptedDevice(std::vector<std::string> chunks, size_t perWrite = 3) : chunks_(std::move(chunks)), perWrite_(perWrite) {}
    int CloseDevice() override { return 0; }
    int OpenDevice(const char*, void*) override { return 0; }
    bool IsOpen() override { return true; }
    int Read(char* buffer, unsigned size) override
    {
        if (next_ >= chunks_.size())
            return 0;
        std::string& chunk = chunks_[next_];
        if (chunk == "\x01" "FAIL")
            return -1;
        const size_t n = std::min<size_t>(size, chunk.size());
        chunk.copy(buffer, n);
        chunk.erase(0, n);
        if (chunk.empty())
            ++next_;
        return static_cast<int>(n);
    }
    int Write(const char* buffer, unsigned size) override
    {
        if (writesLeft_-- == 0)
            return -1;
        const size_t n = std::min<size_t>(size, perWrite_);
        written.append(buffer, n);
        return static_cast<int>(n);
    }
    std::string written;
    int writesLeft_ = 1000;

private:
    std::vector<std::string> chunks_;
    size_t next_ = 0;
    size_t perWrite_;
};

} // namespace

TEST(IoBase, ReadUntilEOSKeepsWhatOnlyPartlyMatched)
{
    struct Case { std::vector<std::string> chunks; const char* eos; std::string result; };
    const Case kCases[] = {
        {{"abc\r\n"}, "\r\n", "abc"},
        {{"ab!x!\r", "tail"}, "!\r", "ab!x"},          // a lone "!" stays
        {{"aa!!\r"}, "!\r", "aa!"},                     // the match restarts on the second "!"
        {{"x", "a", "a", "a", "b"}, "aab", "xa"},       // overlapping start of the sequence
        {{"", "ok", "", "\n"}, "\n", "ok"},             // nothing arrived in between
        {{"abc"}, "", ""},                              // an empty sequence is there at once
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.result);
        ScriptedDevice device(c.chunks);
        char* result = nullptr;
        std::string eos = c.eos;
        const int n = device.ReadUntilEOS(&result, &eos[0], 2000);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result, static_cast<size_t>(n)), c.result);
        EXPECT_EQ(result[n], '\0');
        delete[] result;
    }
}

TEST(IoBase, ReadUntilEOSEndsOnTimeoutOrFailureWithWhatCame)
{
    std::string eos = "\r";
    {
        ScriptedDevice device({"partial"});
        char* result = nullptr;
        EXPECT_EQ(device.ReadUntilEOS(&result, &eos[0], 50), 7);
        EXPECT_STREQ(result, "partial");
        delete[] result;
    }
    {
        ScriptedDevice device({"ab", "\x01" "FAIL"});
        char* result = nullptr;
        EXPECT_EQ(device.ReadUntilEOS(&result, &eos[0], 5000), 2);
        EXPECT_STREQ(result, "ab");
        delete[] result;
    }
    {
        // The buffer grows past its first 512 bytes.
        ScriptedDevice device({std::string(1500, 'z') + "\r"});
        char* result = nullptr;
        EXPECT_EQ(device.ReadUntilEOS(&result, &eos[0], 5000), 1500);
        EXPECT_EQ(std::string(result), std::string(1500, 'z'));
        delete[] result;
    }
}

TEST(IoBase, ReadvAndWritevPassEveryByteOrStop)
{
    char buffer[16] = {};
    {
        ScriptedDevice device({"abc", "", "defg", "hij"});
        EXPECT_EQ(device.Readv(buffer, 10, nullptr, true), 10);
        EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    }
    {
        ScriptedDevice device({"abcd", "\x01" "FAIL"});
        EXPECT_EQ(device.Readv(buffer, 10, nullptr, false), 4);
    }
    {
        int timedOut = 1;
        ScriptedDevice device({"abcd"});
        EXPECT_EQ(device.Readv(buffer, 10, &timedOut, false), 0);
    }
    {
        ScriptedDevice device({});
        char text[] = "0123456789";
        EXPECT_EQ(device.Writev(text, 10, nullptr, false), 10);
        EXPECT_EQ(device.written, "0123456789");
    }
    {
        ScriptedDevice device({});
        device.writesLeft_ = 2;
        char text[] = "0123456789";
        EXPECT_EQ(device.Writev(text, 10, nullptr, false), 6);
    }
}

TEST(IoBase, ClassNamesAndIoctlDefaults)
{
    ScriptedDevice device({});
    EXPECT_STREQ(device.ClassName(), "wxIOBase");
    EXPECT_EQ(device.Ioctl(0, nullptr), -1);
    wxSerialPort port;
    EXPECT_STREQ(port.ClassName(), "wxSerialPort");
    EXPECT_EQ(port.wxSerialPort_x::Ioctl(256, nullptr), -1);
    EXPECT_EQ(port.Ioctl(1, nullptr), -1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.CloseDevice(), 0);
    EXPECT_EQ(port.yielder, nullptr);
    // Neither DTR nor RTS named: no driver call is made, which counts as failed.
    EXPECT_EQ(port.SetLineState(0), -1);
    EXPECT_EQ(port.ClrLineState(wxSERIAL_LINESTATE_CTS), -1);
}

namespace {
HANDLE g_expired;
void* onExpiry(void*)
{
    SetEvent(g_expired);
    return nullptr;
}
} // namespace

TEST(Timer, ExpiryCallsTheFunctionAndRaisesTheFlag)
{
    g_expired = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int flag = 0;
    timer t(20, &flag, &onExpiry);
    ASSERT_EQ(t.start(), 0);
    ASSERT_EQ(WaitForSingleObject(g_expired, 5000), WAIT_OBJECT_0);
    // The flag is set right after the function returns, on the timer's thread.
    for (int i = 0; i < 500 && !*static_cast<volatile int*>(&flag); ++i)
        Sleep(1);
    EXPECT_EQ(flag, 1);

    int stopped = 0;
    timer never(60000, &stopped, nullptr);
    ASSERT_EQ(never.start(), 0);
    EXPECT_EQ(never.stop(), 0);
    EXPECT_EQ(stopped, 0);
    CloseHandle(g_expired);
}

namespace {
// An expiry that tells it has begun and then waits to be let go.
HANDLE g_entered;
HANDLE g_release;
void* onBlockingExpiry(void*)
{
    SetEvent(g_entered);
    WaitForSingleObject(g_release, 10000);
    return nullptr;
}

struct StopDuringExpiry
{
    timer* t;
    HANDLE stopping;
    volatile int* flag;
    int flagWhenStopped = -1;
};

DWORD WINAPI stopTimer(void* argument)
{
    StopDuringExpiry* s = static_cast<StopDuringExpiry*>(argument);
    SetEvent(s->stopping);
    s->t->stop();
    s->flagWhenStopped = *s->flag;
    return 0;
}
} // namespace

TEST(Timer, StopWaitsForAnExpiryThatIsRunning)
{
    // A reader that ends (and lets its timer and flag go) just as the timer
    // fires must not have them written after stop() has returned.
    g_entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int flag = 0;
    timer t(1, &flag, &onBlockingExpiry);
    ASSERT_EQ(t.start(), 0);
    ASSERT_EQ(WaitForSingleObject(g_entered, 5000), WAIT_OBJECT_0);
    StopDuringExpiry s{&t, CreateEventA(nullptr, TRUE, FALSE, nullptr), &flag};
    const HANDLE stopper = CreateThread(nullptr, 0, &stopTimer, &s, 0, nullptr);
    ASSERT_NE(stopper, nullptr);
    ASSERT_EQ(WaitForSingleObject(s.stopping, 5000), WAIT_OBJECT_0);
    SetEvent(g_release);
    ASSERT_EQ(WaitForSingleObject(stopper, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(s.flagWhenStopped, 1);
    for (HANDLE h : {stopper, s.stopping, g_entered, g_release})
        CloseHandle(h);
}

TEST(SerialSettings, TextShowsDataBitsParityStopBitsBaudAndDevice)
{
    // A port whose settings are set by an open that fails at once: the
    // settings are taken, the device name is kept only by an open that opened.
    struct Case { int32_t parity; uint8_t stopBits; const char* text; };
    const Case kCases[] = {{0, 1, "8N1 57600 "}, {1, 1, "8O1 57600 "}, {2, 2, "8E2 57600 "},
                           {3, 1, "8M1 57600 "}, {4, 1, "8S1 57600 "}, {7, 1, "8?1 57600 "},
                           {-1, 1, "8?1 57600 "}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        wxSerialPort port;
        wxSerialPortSettings s{57600, c.parity, 8, c.stopBits, false, true};
        EXPECT_EQ(port.OpenDevice("\\\\.\\COM249", &s), -1);
        char text[64];
        EXPECT_EQ(port.GetSettingsAsString(text, sizeof text), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
    wxSerialPort port;
    char small[5];
    EXPECT_EQ(port.GetSettingsAsString(small, sizeof small), 10); // "8N1 19200 " cut to fit
    EXPECT_STREQ(small, "8N1 ");
}
