// ampsim: an amplifier on a pseudo-terminal, for the configurator's tests and
// for trying the configurator without the hardware.
#include "amplifier.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace ampsim;

namespace {

// Printed to standard output by --help, after which main exits with status 0 without opening a
// terminal.
const char kUsage[] =
    "Usage: ampsim --link PATH [options]\n"
    "Plays a four-channel DSP amplifier on a pseudo-terminal. PATH becomes a symbolic\n"
    "link to the terminal's device, whose path is printed as the first line of output;\n"
    "the amplifier then runs until it is killed (SIGTERM or SIGINT remove the link).\n"
    "\n"
    "  --link PATH          the symbolic link to create (an old link there is replaced)\n"
    "  --pid-file FILE      write the process id to FILE once the link exists\n"
    "  --firmware N         firmware version, 200..999 (default 310): ACK from 250 on,\n"
    "                       names from 250, \"getnamea\" and \"pwr?\" from 300, Ascii85 parts from 300\n"
    "  --model M            V0100, V0150 or V0151 (5, 10 or 300 setups; default V0151)\n"
    "  --baud B             57600 or 9600 (default 57600): bytes that arrive at another\n"
    "                       line speed are lost, as on a real UART\n"
    "  --name TEXT          the amplifier's name\n"
    "  --state FILE         the amplifier's state, read at start when FILE exists and\n"
    "                       rewritten after every change (\"key value\" lines)\n"
    "  --log FILE           a time-stamped transcript of every byte both ways\n"
    "  --line-rate          pace every byte at the line's real rate (baud / 10 per second)\n"
    "Faults:\n"
    "  --silent             read everything, never answer\n"
    "  --no-ack             no ACK, whatever the firmware\n"
    "  --wrong-echo PREFIX  commands starting with PREFIX are echoed with a \"?\" added\n"
    "  --split              replies go out in chunks of 3 bytes, 20 ms apart\n"
    "  --reply-delay MS     every reply starts MS milliseconds late\n"
    "  --stall-after N      during a setup upload, after N bytes of a part: send XOFF and\n"
    "                       stop reading for good\n"
    "  --modem              answer \"status\" as a modem does\n"
    "  --help               this text\n";

// The command-line settings: amp goes to the Amplifier unchanged, the rest steer main's terminal
// handling and its reply scheduling.
struct Options
{
    AmpOptions amp;
    std::string link;
    std::string pidFile;
    int baud = 57600;
    std::string name;
    // Set whenever --name appears, so an empty --name still overrides the name read from the state
    // file.
    bool nameGiven = false;
    std::string stateFile;
    std::string logFile;
    bool lineRate = false;
    bool silent = false;
    bool split = false;
    int replyDelayMs = 0;
    // Negative means never stall; main only acts when it is 0 or more.
    long stallAfter = -1;
};

// Accepts a whole decimal number within [min, max] and leaves *value untouched otherwise: "57600x"
// fails on *end, "" fails on !*text, and an out-of-range long fails on errno (ERANGE). strtol's
// leading blanks and sign pass, so " +300" reads as 300.
bool parseInt(const char* text, long min, long max, long* value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || !*text || *end || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// Gives 0 on success, else prints the problem and gives the exit status.
int parseOptions(int argc, char** argv, Options* o)
{
    // An option that needs a value takes the next argument through value(). A missing or invalid
    // value makes its else-if condition false, so the chain falls through to the error branch.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char** out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        // Returns -1 at once, so options after --help are not examined; main turns -1 into exit
        // status 0.
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (a == "--link" && value(&v)) {
            o->link = v;
        } else if (a == "--pid-file" && value(&v)) {
            o->pidFile = v;
        } else if (a == "--firmware" && value(&v) && parseInt(v, 200, 999, &n)) {
            o->amp.firmware = static_cast<int>(n);
        } else if (a == "--model" && value(&v) && setupsOfModel(v) > 0) {
            o->amp.model = v;
        } else if (a == "--baud" && value(&v) && parseInt(v, 0, 1000000, &n) && (n == 57600 || n == 9600)) {
            o->baud = static_cast<int>(n);
        } else if (a == "--name" && value(&v)) {
            o->name = v;
            o->nameGiven = true;
        } else if (a == "--state" && value(&v)) {
            o->stateFile = v;
        } else if (a == "--log" && value(&v)) {
            o->logFile = v;
        } else if (a == "--line-rate") {
            o->lineRate = true;
        } else if (a == "--silent") {
            o->silent = true;
        } else if (a == "--no-ack") {
            o->amp.noAck = true;
        } else if (a == "--wrong-echo" && value(&v) && *v) {
            o->amp.wrongEchoPrefix = v;
        } else if (a == "--split") {
            o->split = true;
        } else if (a == "--reply-delay" && value(&v) && parseInt(v, 0, 600000, &n)) {
            o->replyDelayMs = static_cast<int>(n);
        } else if (a == "--stall-after" && value(&v) && parseInt(v, 0, 1L << 30, &n)) {
            o->stallAfter = n;
        } else if (a == "--modem") {
            o->amp.modem = true;
        } else {
            std::fprintf(stderr, "ampsim: bad or incomplete option \"%s\" (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Checked only after the loop, so --help works without --link.
    if (o->link.empty()) {
        std::fprintf(stderr, "ampsim: --link PATH is required (see --help)\n");
        return 2;
    }
    return 0;
}

// Monotonic microseconds, unaffected by changes of the wall clock; used for reply timing and
// pacing, while transcript stamps use the real-time clock.
int64_t nowUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A transcript line per transfer: wall-clock time, direction, bytes with
// everything outside printable ASCII as <XX>.
class Transcript
{
public:
    // Append mode lets one log collect several runs. An empty path leaves file_ null, and then
    // every method does nothing.
    explicit Transcript(const std::string& path)
    {
        if (!path.empty())
            file_ = std::fopen(path.c_str(), "a");
    }
    ~Transcript()
    {
        if (file_)
            std::fclose(file_);
    }
    // Tells "no log requested" apart from a failed fopen; main prints errno from that fopen right
    // after.
    bool failed(const std::string& path) const { return !path.empty() && !file_; }

    // '<' itself is escaped too, so a literal "<06>" in the data cannot be mistaken for an ACK
    // byte. Flushing each line keeps the log complete when the process is killed.
    void bytes(const char* direction, const char* data, size_t size)
    {
        if (!file_)
            return;
        stamp();
        std::fprintf(file_, "%s ", direction);
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c >= 0x20 && c < 0x7F && c != '<')
                std::fputc(c, file_);
            else
                std::fprintf(file_, "<%02X>", c);
        }
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    void note(const std::string& text)
    {
        if (!file_)
            return;
        stamp();
        std::fprintf(file_, "--- %s\n", text.c_str());
        std::fflush(file_);
    }

private:
    // Time of day only, as HH:MM:SS.mmm in local time, with no date.
    void stamp()
    {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        tm t;
        localtime_r(&ts.tv_sec, &t);
        std::fprintf(file_, "%02d:%02d:%02d.%03ld ", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000);
    }

    FILE* file_ = nullptr;
};

// False only when the file cannot be opened; main treats that as a fresh start, not an error.
bool readFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool writeFileAtomically(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    {
        // The stream is closed at the end of this block, before the rename, so all of the text has
        // been written out when the new file appears under path.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Anything but 9600 maps to 57600; parseOptions admits only these two.
speed_t speedOf(int baud)
{
    return baud == 9600 ? B9600 : B57600;
}

// Only the output speed is looked up; a speed missing from the table reads "other baud". For
// example, B9600 with IXON set gives "9600 baud, XON/XOFF".
std::string describeLine(const termios& t)
{
    const speed_t s = cfgetospeed(&t);
    static const struct { speed_t code; const char* text; } kSpeeds[] = {
        {B1200, "1200"}, {B2400, "2400"}, {B4800, "4800"}, {B9600, "9600"}, {B19200, "19200"},
        {B38400, "38400"}, {B57600, "57600"}, {B115200, "115200"}, {B230400, "230400"}};
    std::string text = "other";
    for (const auto& k : kSpeeds)
        if (k.code == s)
            text = k.text;
    text += " baud";
    if (t.c_iflag & (IXON | IXOFF))
        text += ", XON/XOFF";
    if (t.c_cflag & CRTSCTS)
        text += ", RTS/CTS";
    return text;
}

// A reply chunk waiting for its time.
struct Chunk
{
    std::string bytes;
    // Microseconds on the nowUs clock.
    int64_t notBefore;
};

// Bytes the line can carry by now, at the line's rate, with a small burst.
class LineClock
{
public:
    // A token bucket. A byte on the line takes 10 bits (start, 8 data, stop), so at 57600 baud the
    // rate is 5760 bytes per second, or 0.00576 per microsecond. Credit starts at 0.
    LineClock(bool paced, int baud) : paced_(paced), bytesPerUs_(baud / 10.0 / 1e6), last_(nowUs()) {}
    // Adds the elapsed time times the rate, caps it at kBurst and returns whole bytes: after 1 ms
    // at 57600 baud, credit 5.76 allows 5 bytes and keeps 0.76. Unpaced, it returns SIZE_MAX.
    size_t allowance()
    {
        if (!paced_)
            return SIZE_MAX;
        const int64_t now = nowUs();
        credit_ = std::min(kBurst, credit_ + static_cast<double>(now - last_) * bytesPerUs_);
        last_ = now;
        return static_cast<size_t>(credit_);
    }
    // Callers never spend more than the last allowance, so the credit stays at or above 0.
    void spend(size_t n)
    {
        if (paced_)
            credit_ -= static_cast<double>(n);
    }

private:
    // Caps saved credit, so a long idle gap releases at most 16 bytes at once instead of a flood.
    static constexpr double kBurst = 16;
    bool paced_;
    double bytesPerUs_;
    int64_t last_;
    double credit_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options o;
    const int bad = parseOptions(argc, argv, &o);
    if (bad)
        return bad < 0 ? 0 : bad;

    Amplifier amp(o.amp);
    if (!o.stateFile.empty()) {
        std::string text, error;
        // A state file that cannot be read is skipped; only one that fails to parse stops the
        // start. It is loaded before --name is applied, so the option wins over the file.
        if (readFile(o.stateFile, &text) && !parseState(text, &amp.state(), &error)) {
            std::fprintf(stderr, "ampsim: state file %s: %s\n", o.stateFile.c_str(), error.c_str());
            return 2;
        }
    }
    if (o.nameGiven)
        amp.state().name = o.name;

    Transcript log(o.logFile);
    if (log.failed(o.logFile)) {
        std::fprintf(stderr, "ampsim: cannot write the log %s: %s\n", o.logFile.c_str(), std::strerror(errno));
        return 2;
    }

    // The pseudo-terminal. The simulator keeps its slave side open too, so the
    // master never reads end-of-file between two openings by the configurator.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "ampsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // ptsname's result is copied at once into a string, because the C function returns a static
    // buffer.
    const std::string device = ptsname(master);
    // The terminal becomes the controlling terminal of a session of our own.
    // Otherwise the first session leader without one that opens it takes it:
    // under Wine that is the wineserver, which then gets SIGHUP (and dumps its
    // objects to its output) when the simulator ends. setsid fails harmlessly
    // when the simulator leads a process group of an interactive shell.
    setsid();
    // Opened without O_NOCTTY, unlike the master, so this open gives the new session its
    // controlling terminal.
    const int slave = open(device.c_str(), O_RDWR);
    if (slave < 0) {
        std::fprintf(stderr, "ampsim: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
        return 1;
    }
    termios tio;
    tcgetattr(slave, &tio);
    // Raw mode: no echo, no line editing and no CR/NL translation, so bytes pass both ways
    // unchanged.
    cfmakeraw(&tio);
    // The line starts at the simulated speed, so a client that never sets the speed is understood.
    cfsetispeed(&tio, speedOf(o.baud));
    cfsetospeed(&tio, speedOf(o.baud));
    tcsetattr(slave, TCSANOW, &tio);
    // Non-blocking, so a write to a full terminal buffer fails at once (the loop retries after 5
    // ms) and read never waits.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Signals arrive through a descriptor, so the loop ends cleanly between two transfers.
    // A parent may hand down SIGTERM ignored (a disposition survives exec);
    // an ignored signal never reaches the descriptor below.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked, so SIGTERM and SIGINT stay pending for signalfd instead of ending the process at
    // once.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

    struct stat st;
    // lstat examines the link itself, not its target. A regular file or directory at PATH is never
    // removed.
    if (lstat(o.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "ampsim: %s exists and is not a symbolic link; left alone\n", o.link.c_str());
            return 2;
        }
        unlink(o.link.c_str());
    }
    if (symlink(device.c_str(), o.link.c_str()) != 0) {
        std::fprintf(stderr, "ampsim: cannot create the link %s: %s\n", o.link.c_str(), std::strerror(errno));
        return 1;
    }
    // Flushed at once, so a parent reading through a pipe gets the device path without waiting for
    // more output.
    std::printf("%s\n", device.c_str());
    std::fflush(stdout);
    // Written only after the link exists, so a process that waits for this file knows the link is
    // ready.
    if (!o.pidFile.empty())
        writeFileAtomically(o.pidFile, std::to_string(getpid()) + "\n");
    log.note("amplifier " + o.amp.model + " firmware " + std::to_string(o.amp.firmware) + " at "
             + std::to_string(o.baud) + " baud on " + device);

    // Reply chunks in order; lastScheduled keeps a later reply from being due before an earlier
    // one.
    std::deque<Chunk> pending;
    int64_t lastScheduled = 0;
    bool peerXoff = false; // the configurator's driver asked us to hold our output
    bool stalled = false;
    bool wrongSpeedNoted = false;
    std::string lineSeen;
    LineClock inClock(o.lineRate, o.baud), outClock(o.lineRate, o.baud);

    // Example with --split and --reply-delay 100: a 5-byte reply becomes chunks of 3 and 2 bytes,
    // due at now+100 ms and 20 ms later. The start is never earlier than the previous reply's last
    // chunk.
    auto schedule = [&](const std::string& bytes) {
        int64_t at = std::max(nowUs() + static_cast<int64_t>(o.replyDelayMs) * 1000, lastScheduled);
        const size_t chunk = o.split ? 3 : bytes.size();
        for (size_t i = 0; i < bytes.size(); i += chunk) {
            pending.push_back({bytes.substr(i, chunk), at});
            lastScheduled = at;
            if (o.split)
                at += 20000;
        }
    };

    bool running = true;
    while (running) {
        // Output whatever is due.
        int timeoutMs = -1;
        // While the configurator has sent XOFF, nothing goes out and the pending chunks wait.
        while (!pending.empty() && !peerXoff) {
            Chunk& p = pending.front();
            const int64_t now = nowUs();
            if (p.notBefore > now) {
                // Rounds up to whole milliseconds, so poll never wakes before the chunk is due:
                // 1500 µs gives 2 ms.
                timeoutMs = static_cast<int>((p.notBefore - now + 999) / 1000);
                break;
            }
            const size_t n = std::min(p.bytes.size(), outClock.allowance());
            if (n == 0) {
                timeoutMs = 1;
                break;
            }
            // A partial write removes only the bytes written; the rest stays at the front for the
            // next pass.
            const ssize_t w = write(master, p.bytes.data(), n);
            if (w <= 0) {
                timeoutMs = 5; // the terminal's buffer is full
                break;
            }
            outClock.spend(static_cast<size_t>(w));
            log.bytes("amp>", p.bytes.data(), static_cast<size_t>(w));
            p.bytes.erase(0, static_cast<size_t>(w));
            if (p.bytes.empty())
                pending.pop_front();
        }

        // The master is polled for input only when the input clock allows a byte and no stall
        // holds; otherwise poll waits only for signals and the output timeout.
        pollfd fds[2] = {{sigfd, POLLIN, 0}, {master, 0, 0}};
        size_t inAllowance = 0;
        if (!stalled) {
            inAllowance = std::min<size_t>(inClock.allowance(), 4096);
            if (inAllowance > 0)
                fds[1].events = POLLIN;
            else if (timeoutMs < 0 || timeoutMs > 1)
                timeoutMs = 1;
        }
        // EINTR is tolerated; any other poll error leaves the loop and goes to the cleanup.
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            break;
        // The loop still handles any input of this pass, then ends at the next check of running.
        if (fds[0].revents & POLLIN)
            running = false;
        if (!(fds[1].revents & POLLIN))
            continue;

        char buffer[4096];
        // inAllowance is at most 4096, the size of buffer.
        const ssize_t r = read(master, buffer, inAllowance);
        if (r <= 0)
            continue;
        inClock.spend(static_cast<size_t>(r));
        log.bytes("pc> ", buffer, static_cast<size_t>(r));

        // Flow control from the configurator's driver is not data.
        std::string data;
        // XON and XOFF are removed from the data stream: "a<13>b" leaves data "ab" and holds our
        // output.
        for (ssize_t i = 0; i < r; ++i) {
            if (buffer[i] == 0x13)
                peerXoff = true;
            else if (buffer[i] == 0x11)
                peerXoff = false;
            else
                data += buffer[i];
        }

        // The line as the configurator's driver set it (a pseudo-terminal keeps
        // only the speed and the flow control of what was set), noted on change.
        termios line;
        const bool lineKnown = tcgetattr(master, &line) == 0;
        if (lineKnown) {
            const std::string now = describeLine(line);
            if (now != lineSeen)
                log.note("line " + now);
            lineSeen = now;
        }
        // At another line speed than our own, a UART receives only noise.
        if (lineKnown && cfgetospeed(&line) != speedOf(o.baud)) {
            if (!wrongSpeedNoted)
                log.note("bytes at a line speed other than " + std::to_string(o.baud) + " baud are lost");
            wrongSpeedNoted = true;
            amp.lineNoise();
            continue;
        }
        wrongSpeedNoted = false;
        // Silent mode still reads and logs the input, but the amplifier never sees it, so its
        // state never changes.
        if (o.silent)
            continue;

        const std::string answer = amp.receive(data);
        if (!answer.empty())
            schedule(answer);
        // takeChanged gives true once per change, so the state file is rewritten only after a
        // change.
        if (amp.takeChanged() && !o.stateFile.empty())
            writeFileAtomically(o.stateFile, formatState(amp.state()));
        // Checked after receive, so the count includes this read's bytes. With --stall-after 0,
        // the stall comes on the first read during a part.
        if (o.stallAfter >= 0 && amp.receivingPart() && amp.partBytes() >= static_cast<size_t>(o.stallAfter)) {
            const char xoff = 0x13;
            if (write(master, &xoff, 1) == 1)
                log.bytes("amp>", &xoff, 1);
            // The terminal's line discipline takes the XOFF a moment later, in
            // a work queue of its own; when the line honours XOFF, stop its
            // output here so the hold is in force before the log says so.
            termios line;
            if (tcgetattr(master, &line) == 0 && (line.c_iflag & IXON))
                tcflow(slave, TCOOFF);
            log.note("stalled: holding XOFF and reading nothing more");
            // Only reading stops; replies already scheduled still go out, still subject to the
            // configurator's last XON/XOFF.
            stalled = true;
        }
    }

    // Remove the link only while it still leads to our terminal.
    char target[4096];
    // readlink adds no terminating NUL, so the comparison uses its length and needs the target to
    // equal device exactly.
    const ssize_t len = readlink(o.link.c_str(), target, sizeof target - 1);
    if (len > 0 && device.compare(0, std::string::npos, target, static_cast<size_t>(len)) == 0)
        unlink(o.link.c_str());
    if (!o.pidFile.empty())
        unlink(o.pidFile.c_str());
    log.note("ended");
    // The slave is closed only here, so the master sees no end-of-file while the simulator runs.
    close(slave);
    close(master);
    return 0;
}
