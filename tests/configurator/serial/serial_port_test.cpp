// The Win32 serial port under Wine against the amplifier simulator on a
// pseudo-terminal.
#include "ampsim_fixture.h"
#include "serial_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string ACK = "\x06";
const std::string kProbeAnswer = "HH\rWrong command !\r" + ACK;

int writeText(wxSerialPort& port, const std::string& text)
{
    return port.Write(text.data(), static_cast<unsigned>(text.size()));
}

// A simulator and a port opened on it with the amplifier's line settings.
struct Connected
{
    explicit Connected(const std::string& switches, wxBaud baud = 57600) : sim(switches)
    {
        wxSerialPortSettings line = amplifierLine(baud);
        opened = sim.running() ? port.OpenDevice(sim.device().c_str(), &line) : -100;
    }
    AmpSimFixture sim;
    wxSerialPort port;
    int opened;
};

#define ASSERT_CONNECTED(c) \
    ASSERT_TRUE((c).sim.running()) << (c).sim.error(); \
    ASSERT_EQ((c).opened, 0)

// Starts a setup upload so that the simulator, started with --stall-after,
// holds XOFF after the first bytes of the part.
void startStalledUpload(Connected& c)
{
    ASSERT_EQ(writeText(c.port, "dldsetup001\r"), 12);
    const std::string question = "dldsetup001\rUpdate controller setup no: 001 ? " + ACK;
    ASSERT_EQ(collect(c.port, question.size(), 3000), question);
    ASSERT_EQ(writeText(c.port, "y\r"), 2);
    const std::string go = "y\rPlease start sending of setup (2 files = data + prog) !\r" + ACK;
    ASSERT_EQ(collect(c.port, go.size(), 3000), go);
}

// The first bytes of the part, then the wait until the simulator's
// transcript shows that it holds XOFF; from then on every write stays pending.
void stallTheLine(Connected& c)
{
    ASSERT_EQ(writeText(c.port, "0x01,0x02,0x03,0x04,"), 20);
    const ULONGLONG end = GetTickCount64() + 5000;
    while (AmpSimFixture::readAll(c.sim.windowsFile("log")).find("stalled") == std::string::npos) {
        ASSERT_LT(GetTickCount64(), end) << "the simulator did not stall";
        sleepms(10);
    }
}

// A yielder that counts its calls and keeps input coming: each Yield takes
// the pending messages and posts a new one, so the port's wait wakes again.
class CountingYielder : public wxSerYielder
{
public:
    explicit CountingYielder(int cancelAfter) : cancelAfter_(cancelAfter) {}
    bool getCancelled() const override { return cancelAfter_ >= 0 && yields >= cancelAfter_; }
    void Yield() override
    {
        ++yields;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
        PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    }
    int yields = 0;

private:
    int cancelAfter_;
};

} // namespace

TEST(SerialPort, OpensWithTheAmplifierLineAndIsAnswered)
{
    Connected c("");
    ASSERT_CONNECTED(c);
    EXPECT_TRUE(c.port.IsOpen());
    // The reset sequence twice, its answers read and dropped, then the probe.
    const std::string reset("n\r\x03\r\r\r\r\r\r\r", 10);
    const std::string resetAnswer = "n\rWrong command !\r" + ACK;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(writeText(c.port, reset), 10);
        EXPECT_EQ(collect(c.port, resetAnswer.size(), 3000), resetAnswer);
    }
    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 3000), kProbeAnswer);

    c.port.CloseDevice();
    ASSERT_TRUE(c.sim.stop());
    // The simulator saw the line as the port set it (a pseudo-terminal keeps
    // only the speed and the flow control).
    const std::string log = AmpSimFixture::readAll(c.sim.windowsFile("log"));
    EXPECT_NE(log.find("line 57600 baud, XON/XOFF"), std::string::npos) << log;
}

TEST(SerialPort, AmplifierAnswersOnlyAtItsOwnSpeed)
{
    // The fall-back from 57600 to 9600: an amplifier at one speed hears only
    // noise at the other.
    struct Case { const char* ampBaud; wxBaud portBaud; bool answers; };
    const Case kCases[] = {{"57600", 57600, true}, {"9600", 57600, false}, {"9600", 9600, true}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(std::string("amplifier ") + k.ampBaud + ", port " + std::to_string(k.portBaud));
        Connected c(std::string("--baud ") + k.ampBaud, k.portBaud);
        ASSERT_CONNECTED(c);
        ASSERT_EQ(writeText(c.port, "HH\r"), 3);
        EXPECT_EQ(collect(c.port, kProbeAnswer.size(), k.answers ? 3000 : 600), k.answers ? kProbeAnswer : "");
    }
}

TEST(SerialPort, SetBaudRateTakesOnlyTheListedRates)
{
    Connected c("--baud 9600");
    ASSERT_CONNECTED(c);
    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 600), "");
    EXPECT_EQ(c.port.SetBaudRate(9600), 0);
    EXPECT_EQ(c.port.settings().baud, 9600);
    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 3000), kProbeAnswer);
    for (wxBaud refused : {0, 14400, 57601, -9600}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(c.port.SetBaudRate(refused), -1);
        EXPECT_EQ(c.port.settings().baud, 9600);
    }
}

TEST(SerialPort, ReadGivesZeroAtOnceWhenNothingHasArrived)
{
    Connected c("--silent");
    ASSERT_CONNECTED(c);
    ASSERT_EQ(writeText(c.port, "status\r"), 7);
    char buffer[64];
    const ULONGLONG start = GetTickCount64();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(c.port.Read(buffer, sizeof buffer), 0);
    // Twenty reads that never wait are far below a second, even on a busy machine.
    EXPECT_LT(GetTickCount64() - start, 1000u);
}

TEST(SerialPort, OpenFailuresLeaveNothingWritten)
{
    wxSerialPort port;
    wxSerialPortSettings line = amplifierLine();
    // A port that does not exist: -1, still closed.
    EXPECT_EQ(port.OpenDevice("\\\\.\\COM249", &line), -1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Write("x", 1), -1);

    // A port name that leads to a plain file: the driver refuses the line
    // settings (-2), the handle stays open for the caller, and no byte
    // reaches the file.
    char temp[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    ASSERT_NE(GetTempFileNameA(temp, "qvs", 0, path), 0u);
    EXPECT_EQ(port.OpenDevice(path, &line), -2);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Write("HH\r", 3), -1);
    EXPECT_EQ(port.CloseDevice(), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.CloseDevice(), 0);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 0u);
    DeleteFileA(path);
}

TEST(SerialPort, OpeningAnOpenPortClosesItFirst)
{
    // The device is opened without sharing: a second open would fail if the
    // first handle were still held.
    Connected c("");
    ASSERT_CONNECTED(c);
    wxSerialPortSettings line = amplifierLine();
    ASSERT_EQ(c.port.OpenDevice(c.sim.device().c_str(), &line), 0);
    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 3000), kProbeAnswer);
}

TEST(SerialPort, NullSettingsOpenWithTheCurrentOnes)
{
    AmpSimFixture sim("--silent");
    ASSERT_TRUE(sim.running()) << sim.error();
    wxSerialPort port;
    ASSERT_EQ(port.OpenDevice(sim.device().c_str(), nullptr), 0);
    char text[64];
    port.GetSettingsAsString(text, sizeof text);
    EXPECT_EQ(std::string(text), "8N1 19200 " + sim.device());
    ASSERT_EQ(port.Write("x\r", 2), 2);
    port.CloseDevice();
    ASSERT_TRUE(sim.stop());
    const std::string log = AmpSimFixture::readAll(sim.windowsFile("log"));
    EXPECT_NE(log.find("line 19200 baud\n"), std::string::npos) << log;
}

TEST(SerialPort, IoctlReportsTheInputQueueAndErrorCounters)
{
    Connected c("");
    ASSERT_CONNECTED(c);
    int32_t counters[4] = {-1, -1, -1, -1};
    EXPECT_EQ(c.port.Ioctl(wxSERIAL_IOCTL_ERRORS, counters), 0);
    EXPECT_EQ(counters[0] | counters[1] | counters[2] | counters[3], 0);
    EXPECT_EQ(c.port.Ioctl(1, counters), -1);

    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    int32_t waiting = 0;
    const ULONGLONG end = GetTickCount64() + 3000;
    while (waiting < static_cast<int32_t>(kProbeAnswer.size()) && GetTickCount64() < end) {
        ASSERT_EQ(c.port.Ioctl(wxSERIAL_IOCTL_INQUEUE, &waiting), 0);
        sleepms(10);
    }
    EXPECT_EQ(waiting, static_cast<int32_t>(kProbeAnswer.size()));
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 3000), kProbeAnswer);
}

TEST(SerialPort, StalledWriteEndsAfterItsTimeLimitWithAShortCount)
{
    // Without a yielder, and with one that never cancels while input keeps
    // coming after every yield (its queue never runs dry).
    for (const bool yielding : {false, true}) {
        SCOPED_TRACE(yielding ? "with a busy yielder" : "without a yielder");
        Connected c("--firmware 250 --stall-after 10");
        ASSERT_CONNECTED(c);
        startStalledUpload(c);
        stallTheLine(c);
        CountingYielder yielder(-1);
        if (yielding) {
            c.port.yielder = &yielder;
            PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
        }
        const std::string part(2000, 'A');
        const ULONGLONG start = GetTickCount64();
        const int written = writeText(c.port, part);
        const ULONGLONG took = GetTickCount64() - start;
        c.port.yielder = nullptr;
        EXPECT_GE(written, 0);
        EXPECT_LT(written, static_cast<int>(part.size()));
        const unsigned long limit = c.port.writeTimeLimit(static_cast<unsigned>(part.size()));
        EXPECT_EQ(limit, 2 * 348ul + 5000); // 2000 bytes of 10 bits at 57600 baud take 347.2 ms
        EXPECT_GE(took + 50, limit);
        EXPECT_LT(took, limit + 5000);
        EXPECT_EQ(yielder.yields > 0, yielding);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
}

TEST(SerialPort, YielderRunsWhileTheWriteIsPendingUntilCancelled)
{
    Connected c("--firmware 250 --stall-after 10");
    ASSERT_CONNECTED(c);
    startStalledUpload(c);
    stallTheLine(c);
    CountingYielder yielder(3);
    c.port.yielder = &yielder;
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    const std::string part(2000, 'A');
    EXPECT_LT(writeText(c.port, part), static_cast<int>(part.size()));
    c.port.yielder = nullptr;
    EXPECT_EQ(yielder.yields, 3);
}

TEST(SerialPort, WithoutYielderAPendingWriteLeavesEventsAlone)
{
    Connected c("--firmware 250 --stall-after 10");
    ASSERT_CONNECTED(c);
    startStalledUpload(c);
    stallTheLine(c);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    const std::string part(2000, 'A');
    EXPECT_LT(writeText(c.port, part), static_cast<int>(part.size()));
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
}

TEST(SerialPort, CompletedWriteGivesItsFullCount)
{
    // A write that fits the line's buffers completes with every byte, also
    // with a yielder attached that never cancels.
    Connected c("--firmware 250");
    ASSERT_CONNECTED(c);
    CountingYielder yielder(-1);
    c.port.yielder = &yielder;
    startStalledUpload(c);
    std::string part;
    for (int i = 0; i < 400; ++i)
        part += "0x5A,";
    EXPECT_EQ(writeText(c.port, part), static_cast<int>(part.size()));
    c.port.yielder = nullptr;
}

TEST(SerialPort, DrainWaitsUntilTheLineHasCarriedEveryByteWritten)
{
    // Milliseconds of the performance counter (Wine's tick count lags).
    auto now = [] {
        LARGE_INTEGER count, frequency;
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    };
    // Under Wine a write completes once the pseudo-terminal takes the bytes;
    // the simulator reads them at the line's rate, as a UART sends them.
    Connected c("--line-rate");
    ASSERT_CONNECTED(c);
    EXPECT_EQ(c.port.lineTime(5760), 1000u); // 10 bits a byte at 57600 baud
    const std::string part(5760, 'A');
    double start = now();
    ASSERT_EQ(writeText(c.port, part), static_cast<int>(part.size()));
    EXPECT_EQ(c.port.Ioctl(wxSERIAL_IOCTL_DRAIN, nullptr), 0);
    EXPECT_GE(now() - start, 999.0); // whole milliseconds on the port's side

    // With a yielder attached, the interface is kept alive meanwhile.
    CountingYielder yielder(-1);
    c.port.yielder = &yielder;
    start = now();
    ASSERT_EQ(writeText(c.port, part.substr(0, 1440)), 1440);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_EQ(c.port.Ioctl(wxSERIAL_IOCTL_DRAIN, nullptr), 0);
    c.port.yielder = nullptr;
    EXPECT_GE(now() - start, 249.0);
    EXPECT_GT(yielder.yields, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;

    c.port.CloseDevice();
    EXPECT_EQ(c.port.Ioctl(wxSERIAL_IOCTL_DRAIN, nullptr), -1);
}

TEST(AmpSimFixture, ReportsASimulatorThatDoesNotStart)
{
    AmpSimFixture sim("--firmware 99");
    EXPECT_FALSE(sim.running());
    EXPECT_NE(sim.error().find("\"--firmware\""), std::string::npos) << sim.error();
}

TEST(SerialPort, ReadOnAPortWhoseDeviceHasGoneFails)
{
    Connected c("");
    ASSERT_CONNECTED(c);
    ASSERT_EQ(writeText(c.port, "HH\r"), 3);
    EXPECT_EQ(collect(c.port, kProbeAnswer.size(), 3000), kProbeAnswer);
    // The simulator's end closes the terminal's far side: from then on a
    // read is an error, not "nothing has arrived".
    ASSERT_TRUE(c.sim.stop());
    char buffer[64];
    int n = 0;
    const ULONGLONG end = GetTickCount64() + 3000;
    while (n == 0 && GetTickCount64() < end) {
        n = c.port.Read(buffer, sizeof buffer);
        if (n == 0)
            sleepms(10);
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(writeText(c.port, "HH\r"), -1);
}
