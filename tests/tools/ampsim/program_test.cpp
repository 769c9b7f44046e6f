// The simulator as a program on its pseudo-terminal: the link, the line
// speed gate, the transport faults, the state file and the transcript.
#include <gtest/gtest.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The acknowledge byte that ends each answer the simulator gives in these tests, as kWrong and the
// expected strings show.
const std::string ACK = "\x06";

// Milliseconds on the monotonic clock, which changes to the wall clock do not move; receive
// measures its deadline with it.
long long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for each test, removed afterwards.
class Scratch
{
public:
    Scratch()
    {
        // mkdtemp replaces the six X in place and creates the folder, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/ampsim-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    // The shell removes the folder and whatever the simulator and the test left in it; the single
    // quotes keep the path one argument.
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// One simulator process, started with switches and stopped by its process id.
class Simulator
{
public:
    explicit Simulator(const std::string& folder, std::vector<std::string> switches)
        : link(folder + "/amp")
    {
        std::vector<std::string> args = {AMPSIM_PROGRAM, "--link", link};
        args.insert(args.end(), switches.begin(), switches.end());
        int out[2];
        // Without a pipe no process starts: pid stays -1, so stop returns -1, and device stays
        // empty.
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            // The child's standard output becomes the pipe, so the parent can read the device line
            // the simulator prints.
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit, unlike exit, does not make the forked copy of
            // the test process flush or tear down state it shares with the parent.
            _exit(127);
        }
        close(out[1]);
        // The first line of output is the device; it is there once the link is.
        FILE* f = fdopen(out[0], "r");
        char line[256] = "";
        // fgets blocks until the simulator prints its first line or closes its output. A simulator
        // that refuses to start exits without a line, leaving device empty;
        // ReplacesAStaleLinkButNoFile and BadStateFileIsRefusedAndKept rely on this.
        if (std::fgets(line, sizeof line, f))
            device = std::string(line, std::strcspn(line, "\n"));
        std::fclose(f);
    }
    ~Simulator() { stop(); }

    // SIGTERM, then the exit status (-1 when it was not running).
    int stop()
    {
        // Not started or already stopped, so an explicit stop followed by the destructor's stop
        // does no harm.
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // The exit code, or 128 plus the signal number as a shell reports it.
        // LinksItsTerminalAndRemovesTheLinkOnSigterm expects 0, so the simulator must handle
        // SIGTERM and exit by itself; dying of the signal would give 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string link;
    std::string device;
    pid_t pid = -1;
};

// The configurator's end of the line: raw, at a given speed, XON/XOFF as the
// serial port sets it.
class Line
{
public:
    Line(const std::string& path, speed_t speed, bool xonxoff = true)
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK
        // makes reads return at once, and receive waits with poll instead.
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t;
        tcgetattr(fd, &t);
        // Raw mode: no echo, no line editing and no CR/LF translation, so bytes pass unchanged
        // both ways.
        cfmakeraw(&t);
        // With IXON and IXOFF the terminal layer consumes XON and XOFF itself;
        // StallAfterHoldsXoffAndStopsReading passes false so it can see the XOFF byte.
        if (xonxoff)
            t.c_iflag |= IXON | IXOFF;
        // The simulator answers only when this speed matches its --baud, which
        // AnswersOnlyAtItsOwnLineSpeed checks.
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        tcsetattr(fd, TCSANOW, &t);
    }
    ~Line() { close(fd); }

    // An ASSERT inside a helper returns only from the helper: a short write records a failure, but
    // the test goes on.
    void send(const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Reads until `count` bytes have come or `ms` have passed; each read's
    // size is kept in `chunks` when given.
    std::string receive(size_t count, int ms, std::vector<size_t>* chunks = nullptr)
    {
        std::string got;
        const long long end = nowMs() + ms;
        // Each read takes whatever is there, up to 512 bytes, so the result can be longer than
        // count.
        while (got.size() < count) {
            const long long left = end - nowMs();
            if (left <= 0)
                break;
            pollfd p = {fd, POLLIN, 0};
            // A timeout or an error, such as an interrupted poll, goes back to the top of the
            // loop, where the deadline check ends it.
            if (poll(&p, 1, int(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, size_t(n));
                if (chunks)
                    chunks->push_back(size_t(n));
            }
        }
        return got;
    }
    // True when nothing arrives within `ms`.
    bool quietFor(int ms)
    {
        pollfd p = {fd, POLLIN, 0};
        // 0 means the time ran out with nothing to read; a poll error also counts as not quiet.
        return poll(&p, 1, ms) == 0;
    }

    int fd;
};

// An unknown command's answer with acknowledge: echo, message, CR, ACK, that is 3 + 15 + 1 + 1 =
// 20 bytes.
const std::string kWrong = "HH\rWrong command !\r" + ACK;

} // namespace

TEST(AmpsimProgram, LinksItsTerminalAndRemovesTheLinkOnSigterm)
{
    Scratch dir;
    Simulator sim(dir.path, {});
    ASSERT_EQ(sim.device.rfind("/dev/pts/", 0), 0u) << sim.device;
    char target[256] = "";
    ASSERT_GT(readlink(sim.link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.device, target);
    EXPECT_EQ(sim.stop(), 0);
    struct stat st;
    // lstat examines the link itself, not its target, so a failure means the link is gone and not
    // merely dangling.
    EXPECT_NE(lstat(sim.link.c_str(), &st), 0);
}

TEST(AmpsimProgram, ReplacesAStaleLinkButNoFile)
{
    Scratch dir;
    // A link to a terminal that does not exist; the simulator has to replace it.
    ASSERT_EQ(symlink("/dev/pts/999999", (dir.path + "/amp").c_str()), 0);
    {
        Simulator sim(dir.path, {});
        EXPECT_FALSE(sim.device.empty());
    }
    std::ofstream(dir.path + "/amp") << "keep me";
    // A regular file at the link path is refused: no device line, exit status 2, and the file's
    // content untouched.
    Simulator refused(dir.path, {});
    EXPECT_TRUE(refused.device.empty());
    EXPECT_EQ(refused.stop(), 2);
    EXPECT_EQ(readText(dir.path + "/amp"), "keep me");
}

TEST(AmpsimProgram, CommandLineErrorsAndHelp)
{
    struct Case { const char* args; int status; };
    const Case kCases[] = {{"--help", 0}, {"--link x --firmware 99", 2}, {"--link x --model V0200", 2},
                           {"--link x --baud 19200", 2}, {"--link x --reply-delay", 2}, {"--firmware 310", 2},
                           {"--link x --bogus", 2}};
    // Output is discarded and only the exit status counts: 0 for help, 2 for each bad command
    // line, including one without --link.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args);
        const std::string cmd = std::string(AMPSIM_PROGRAM) + " " + c.args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

TEST(AmpsimProgram, AnswersOnlyAtItsOwnLineSpeed)
{
    struct Case { const char* baud; speed_t line; bool answers; };
    const Case kCases[] = {{"57600", B57600, true}, {"57600", B9600, false},
                           {"9600", B9600, true}, {"9600", B57600, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.baud) + (c.line == B9600 ? " at 9600" : " at 57600"));
        // Each case gets a new folder and simulator, so no answer from one case can reach the
        // next.
        Scratch dir;
        Simulator sim(dir.path, {"--baud", c.baud});
        Line line(sim.link, c.line);
        line.send("HH\r");
        if (c.answers)
            EXPECT_EQ(line.receive(kWrong.size(), 2000), kWrong);
        else
            EXPECT_TRUE(line.quietFor(300));
    }
}

TEST(AmpsimProgram, SilentReadsButNeverAnswers)
{
    Scratch dir;
    Simulator sim(dir.path, {"--silent", "--log", dir.path + "/log"});
    Line line(sim.link, B57600);
    line.send("HH\r");
    EXPECT_TRUE(line.quietFor(300));
    // The log is read only after the simulator has stopped; <0D> is how the transcript shows a CR
    // byte.
    sim.stop();
    EXPECT_NE(readText(dir.path + "/log").find("pc>  HH<0D>"), std::string::npos);
}

TEST(AmpsimProgram, SplitRepliesComeInSmallChunks)
{
    Scratch dir;
    Simulator sim(dir.path, {"--split"});
    Line line(sim.link, B57600);
    const auto start = std::chrono::steady_clock::now();
    line.send("HH\r");
    EXPECT_EQ(line.receive(kWrong.size(), 3000), kWrong);
    // Chunks of 3 bytes 20 ms apart: the whole reply cannot be there sooner
    // than its pauses add up to, however the reads happen to fall on a busy
    // machine (a late reader may well see several chunks at once).
    const auto pauses = (kWrong.size() + 2) / 3 - 1;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20 * pauses - 10));
}

TEST(AmpsimProgram, ReplyDelayHoldsTheAnswerBack)
{
    Scratch dir;
    Simulator sim(dir.path, {"--reply-delay", "400"});
    Line line(sim.link, B57600);
    line.send("HH\r");
    // Nothing may arrive during the first 200 ms of the 400 ms delay; after that the answer has 3
    // s to come.
    EXPECT_TRUE(line.quietFor(200));
    EXPECT_EQ(line.receive(kWrong.size(), 3000), kWrong);
}

TEST(AmpsimProgram, StallAfterHoldsXoffAndStopsReading)
{
    Scratch dir;
    Simulator sim(dir.path, {"--stall-after", "10", "--firmware", "250"});
    // Without flow control on our side, the XOFF arrives as a byte we can see.
    Line line(sim.link, B57600, false);
    // Opens an upload to setup 1 and answers its question with y; at firmware 250 each step ends
    // with ACK.
    line.send("dldsetup001\ry\r");
    const std::string handshake = "dldsetup001\rUpdate controller setup no: 001 ? " + ACK
                                + "y\rPlease start sending of setup (2 files = data + prog) !\r" + ACK;
    ASSERT_EQ(line.receive(handshake.size(), 2000), handshake);
    // 15 bytes of part data, more than the 10 given to --stall-after, so the simulator sends XOFF
    // (0x13).
    line.send("0x01,0x02,0x03,");
    EXPECT_EQ(line.receive(1, 2000), "\x13");
    // Reading has stopped: neither the end of the part nor a command is answered.
    line.send("\x03" "0000\rHH\r");
    EXPECT_TRUE(line.quietFor(300));
}

TEST(AmpsimProgram, ModemAnswersStatus)
{
    Scratch dir;
    Simulator sim(dir.path, {"--modem"});
    Line line(sim.link, B57600);
    line.send("status\r");
    // With the modem fault, status is answered with CR LF ERROR CR LF instead of the amplifier's
    // report.
    const std::string modem = "status\r\r\nERROR\r\n";
    EXPECT_EQ(line.receive(modem.size(), 2000), modem);
}

TEST(AmpsimProgram, NoAckAndWrongEchoReachTheLine)
{
    Scratch dir;
    Simulator sim(dir.path, {"--no-ack", "--wrong-echo", "mu"});
    Line line(sim.link, B57600);
    line.send("mu1y\rHH\r");
    // --wrong-echo mu changes the echo of commands that start with mu (mu1y comes back as mu1y?),
    // and --no-ack drops every ACK; HH is echoed as sent.
    const std::string expected = "mu1y?\rHH\rWrong command !\r";
    EXPECT_EQ(line.receive(expected.size(), 2000), expected);
    // Nothing follows, so the ACKs are missing and not merely late.
    EXPECT_TRUE(line.quietFor(100));
}

TEST(AmpsimProgram, StateFileIsReadAndRewritten)
{
    Scratch dir;
    const std::string state = dir.path + "/state";
    std::ofstream(state) << "name Foyer\nactive 2\nsetup 2 1a2b ffff Setup A\n";
    Simulator sim(dir.path, {"--state", state, "--model", "V0150"});
    Line line(sim.link, B57600);
    // Three reads that report what the state file set: the name, the active setup and the name of
    // setup 2.
    line.send("nm\rstatus\rgetname002\r");
    const std::string expected = "nm\rFoyer\r" + ACK
                               + "status\rPanel communication: OK\rActive DSP setup: 002\r" + ACK
                               + "getname002\rSetup A\r" + ACK;
    EXPECT_EQ(line.receive(expected.size(), 2000), expected);
    line.send("mu4y\r");
    // mu4y mutes channel 4; stop must write that change back to the state file.
    EXPECT_EQ(line.receive(6, 2000), "mu4y\r" + ACK);
    sim.stop();
    const std::string text = readText(state);
    EXPECT_NE(text.find("channel 4 in 0 out 0 mute y"), std::string::npos) << text;
    EXPECT_NE(text.find("setup 2 1a2b ffff Setup A"), std::string::npos) << text;
}

TEST(AmpsimProgram, BadStateFileIsRefusedAndKept)
{
    Scratch dir;
    const std::string state = dir.path + "/state";
    // "many" is not a number, so the whole file is refused: no device line, exit status 2, and the
    // file left as it was.
    std::ofstream(state) << "name Foyer\nactive many\n";
    Simulator sim(dir.path, {"--state", state});
    EXPECT_TRUE(sim.device.empty());
    EXPECT_EQ(sim.stop(), 2);
    EXPECT_EQ(readText(state), "name Foyer\nactive many\n");
}

TEST(AmpsimProgram, TranscriptShowsBothDirectionsAndTheLine)
{
    Scratch dir;
    Simulator sim(dir.path, {"--log", dir.path + "/log"});
    {
        Line line(sim.link, B57600);
        line.send("HH\r");
        ASSERT_EQ(line.receive(kWrong.size(), 2000), kWrong);
    }
    sim.stop();
    const std::string log = readText(dir.path + "/log");
    // The transcript records the line settings and each direction under its own prefix, pc> for
    // bytes that came in and amp> for bytes sent, with control bytes as <hh>.
    EXPECT_NE(log.find("line 57600 baud, XON/XOFF"), std::string::npos) << log;
    EXPECT_NE(log.find("pc>  HH<0D>"), std::string::npos) << log;
    EXPECT_NE(log.find("amp> HH<0D>Wrong command !<0D><06>"), std::string::npos) << log;
}

TEST(AmpsimProgram, LineRatePacesTheAnswer)
{
    // 9600 baud carries 960 bytes a second: the 300 setup lines of "getnamea"
    // (about 3300 bytes) cannot all be there after half a second.
    Scratch dir;
    Simulator sim(dir.path, {"--line-rate", "--baud", "9600"});
    Line line(sim.link, B9600);
    line.send("getnamea\r");
    // Worked example: in 500 ms at 960 bytes a second about 480 bytes can arrive, well under 1000
    // of the roughly 3300; more than 0 shows the answer has begun.
    const std::string early = line.receive(100000, 500);
    EXPECT_LT(early.size(), 1000u);
    EXPECT_GT(early.size(), 0u);
}
