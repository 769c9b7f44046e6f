#include "amplink.h"

#include "channel.h"
#include "charsets.h"
#include "document.h"
#include "messages.h"
#include "webaddress.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/regex.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

const char CAmpLink::resetSequence[10] = {'n', '\r', 0x03, '\r', '\r', '\r', '\r', '\r', '\r', '\r'};

namespace {

const char kAck = 0x06;
const char kTimeoutReply[] = "Timeout waiting for ACK";
const char kProbe[] = "HH\r";
const char kWrongCommand[] = "Wrong command !\r";
const char kBrand[] = "Quorvantis";

bool startsWith(const std::string& bytes, const char* prefix)
{
    return bytes.compare(0, std::strlen(prefix), prefix) == 0;
}

// The leading decimal number of bytes[from...] as sscanf's "%d" reads it
// (blanks skipped, optional sign).  False when there is none or when it does
// not fit in an int (`*overflow` then tells the sign's side: +1 or -1).
bool scanInt(const std::string& bytes, size_t from, int* value, int* overflow)
{
    size_t i = from;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9')
        return false;
    long long n = 0;
    *overflow = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        n = n * 10 + (bytes[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) {
            *overflow = negative ? -1 : 1;
            return false;
        }
    }
    if (negative)
        n = -n;
    if (n > INT_MAX || n < INT_MIN) {
        *overflow = negative ? -1 : 1;
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

// The text of a reply after its first CR up to the next CR (or the end).
wxString secondLine(const wxString& reply)
{
    const size_t first = reply.find('\r');
    if (first == wxString::npos)
        return wxString();
    const size_t next = reply.find('\r', first + 1);
    return reply.substr(first + 1, next == wxString::npos ? wxString::npos : next - first - 1);
}

const wxRegEx& compiled(wxRegEx& re, const char* pattern)
{
    if (!re.IsValid())
        re.Compile(pattern, wxRE_EXTENDED | wxRE_ICASE);
    return re;
}

// The setup slots of a document that a count from the amplifier may name.
int clampSetupCount(int n)
{
    return std::max(0, std::min(n, static_cast<int>(CDocument::maxDspSetups)));
}

} // namespace

// Holds the link for one exchange: the heartbeat stays out while it runs.
class CAmpLink::Busy
{
public:
    explicit Busy(CAmpLink& link) : link(link) { ++link.busyDepth; }
    ~Busy() { --link.busyDepth; }

private:
    CAmpLink& link;
};

namespace {
// The hourglass for the length of a scope.
class BusyCursor
{
public:
    explicit BusyCursor(CAmpLinkHost& host) : host(host) { host.beginBusyCursor(); }
    ~BusyCursor() { host.endBusyCursor(); }

private:
    CAmpLinkHost& host;
};
} // namespace

CAmpLink::CAmpLink(wxIOBase& port, CAmpLinkHost& host, CLinkClock& clock, CDocument& live, CDocument& draft)
    : connectionBaud(57600)
    , port(port)
    , host(host)
    , clock(clock)
    , live(live)
    , draft(draft)
    , busyDepth(0)
{
}

// --- Port helpers -----------------------------------------------------------

void CAmpLink::discardInput()
{
    char buffer[499];
    // Bounded, so a device that never stops talking cannot hold the link.
    for (int pass = 0; pass < 64; ++pass) {
        if (port.Read(buffer, sizeof buffer) <= 0)
            break;
    }
}

int CAmpLink::writeCommand(const char* bytes, size_t size)
{
    discardInput();
    return port.Write(bytes, static_cast<unsigned>(size));
}

int CAmpLink::readAppend(std::string& to, unsigned size)
{
    char buffer[5000];
    const int n = port.Read(buffer, std::min<unsigned>(size, sizeof buffer));
    for (int i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(buffer[i]) != 0xFF)
            to += buffer[i];
    }
    return n;
}

CAmpLink::Collected CAmpLink::collectAcknowledged(int ms, std::string& text)
{
    std::string collected;
    for (long long t = 0; t <= static_cast<long long>(ms) + 4999; t += 50) {
        if (collected.find(kAck) != std::string::npos)
            break;
        clock.sleep(50);
        // Bytes may have been lost in a failed read: what follows cannot be
        // trusted as this reply, even when an ACK still comes.
        if (readAppend(collected, 499) < 0) {
            text = collected;
            return Collected::readFailed;
        }
    }
    const size_t ack = collected.find(kAck);
    if (ack == std::string::npos) {
        text = collected;
        return Collected::timedOut;
    }
    text = collected.substr(0, ack);
    return Collected::acknowledged;
}

std::string CAmpLink::rawReply(const char* command, unsigned pauseMs, bool* readFailed)
{
    writeCommand(command, std::strlen(command));
    clock.sleep(pauseMs);
    char buffer[499];
    const int n = port.Read(buffer, sizeof buffer);
    *readFailed = n < 0;
    return n > 0 ? std::string(buffer, n) : std::string();
}

// --- Primitives ---------------------------------------------------------------

CAmpLink::Collected CAmpLink::collectReply(int ms, std::string& bytes)
{
    if (live.firmwareVersion >= fwAcknowledge)
        return collectAcknowledged(ms, bytes);
    clock.sleep(ms);
    char buffer[4095];
    const int n = port.Read(buffer, sizeof buffer);
    if (n < 0)
        return Collected::readFailed;
    for (int i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(buffer[i]) != 0xFF)
            bytes += buffer[i];
    }
    return Collected::acknowledged;
}

bool CAmpLink::getResponse(wxString& reply, int ms)
{
    Busy busy(*this);
    std::string bytes;
    switch (collectReply(ms, bytes)) {
    case Collected::readFailed:
        return false;
    case Collected::timedOut:
        reply = kTimeoutReply;
        return false;
    case Collected::acknowledged:
        break;
    }
    // Decoded once, as a whole, so a character split across two reads is kept.
    wxString text;
    if (!decodeUtf8(bytes, &text))
        return false;
    reply += text;
    return true;
}

bool CAmpLink::expectResponse(const wxString& expected, int ms)
{
    Busy busy(*this);
    wxString reply;
    bool valid = true;
    if (live.firmwareVersion < fwAcknowledge) {
        std::string collected;
        bool readFailed = false;
        for (long long t = 0; t < ms && !readFailed; t += 50) {
            if (decodeUtf8(collected, &reply) && reply == expected)
                break;
            clock.sleep(50);
            readFailed = readAppend(collected, 499) < 0;
        }
        valid = !readFailed && decodeUtf8(collected, &reply);
        if (!valid)
            reply = utf8OrWindows1252Text(collected);
    } else {
        std::string bytes;
        switch (collectAcknowledged(ms, bytes)) {
        case Collected::timedOut:
            reply = kTimeoutReply;
            break;
        case Collected::readFailed:
            valid = false;
            reply = utf8OrWindows1252Text(bytes);
            break;
        case Collected::acknowledged:
            valid = decodeUtf8(bytes, &reply);
            if (!valid)
                reply = utf8OrWindows1252Text(bytes);
            break;
        }
    }
    if (valid && reply == expected)
        return true;
    showMessage(wxString::Format(_("The response \"%s\" ist not the expected \"%s\""), elided(reply), elided(expected)),
                wxOK | wxICON_EXCLAMATION);
    return false;
}

bool CAmpLink::sendAndExpect(const wxString& command, const wxString& expected, int ms)
{
    Busy busy(*this);
    BusyCursor cursor(host);
    const wxScopedCharBuffer bytes = command.utf8_str();
    const int written = writeCommand(bytes.data(), bytes.length());
    if (written != static_cast<int>(bytes.length())) {
        showMessage(_("Error writing to the serial port"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    return expectResponse(expected, ms);
}

bool CAmpLink::receiveAttached()
{
    Busy busy(*this);
    // Nothing can answer a probe that was not sent (a closed port, a device
    // gone): no need to wait for the answer.
    if (writeCommand(kProbe, 3) != 3)
        return false;
    const long long start = clock.millis();
    std::string collected;
    for (;;) {
        clock.sleep(10);
        readAppend(collected, 499);
        if (collected.find(kWrongCommand) != std::string::npos) {
            // From firmware 250 an ACK follows the answer: let it arrive and
            // drop it, so it is not taken for the end of the next reply.
            clock.sleep(20);
            discardInput();
            return true;
        }
        if (clock.millis() - start > probeTimeoutMs)
            return false;
    }
}

// --- Connection -------------------------------------------------------------

int CAmpLink::openConnection(const wxString& portName, wxBaud baud)
{
    Busy busy(*this);
    host.setStatusText(wxString::Format(_("Connecting to Amplifier on Port %s"), portName));
    port.CloseDevice();
    wxSerialPortSettings settings;
    settings.baud = baud;
    settings.parity = wxPARITY_NONE;
    settings.dataBits = 8;
    settings.stopBits = 1;
    settings.hardwareHandshake = false;
    settings.softwareHandshake = true;
    connectionBaud = baud;

    // The device path in the runtime library's code page; a port name that
    // has no form there cannot be opened.
    const wxString path = wxString("\\\\.\\") + portName;
    const wxCharBuffer device = path.mb_str(wxConvLibc);
    if (device.data() == nullptr || std::strlen(device.data()) == 0)
        return 1;
    if (port.OpenDevice(device.data(), &settings) < 0)
        return 1;

    for (int i = 0; i < 2; ++i) {
        writeCommand(resetSequence, sizeof resetSequence);
        clock.sleep(500);
        char discarded[5000];
        port.Read(discarded, sizeof discarded);
    }
    return receiveAttached() ? 0 : 2;
}

bool CAmpLink::openConnection()
{
    Busy busy(*this);
    BusyCursor cursor(host);

    // Another amplifier may still be connected: disconnect it first, so its
    // live document is never shown as the new one's.
    if (port.IsOpen()) {
        closeConnection();
        live.reset();
    }

    draft.port = host.portBoxText();
    const wxString portName = draft.port;
    int r = openConnection(portName, 57600);
    if (r == 2)
        r = openConnection(portName, 9600);

    if (r != 0) {
        port.CloseDevice();
        if (r == 1)
            showMessage(wxString::Format(_("Unable to open the serial port %s"), elided(portName)), wxOK | wxICON_ERROR);
        else
            showMessage(wxString::Format(_("The AMP response is not as expected.\nThe serial port is likely connected to an unexpected device, for example a Modem.\nPlease check if the serial port %s is indeed connected to an %s AMP\nwith firmware version FW V205 or newer."),
                                         elided(portName), kBrand),
                        wxOK | wxICON_ERROR);
    } else {
        live.port = portName;
        // Not every amplifier reports a name (none below firmware 250, none
        // after a failed read): the previous amplifier's must not stay.
        live.ampname.clear();
        const bool read = receiveStatus(live) && receiveDelays(live)
                          && (live.firmwareVersion < fwCurrent || receivePwr(live));
        if (!read) {
            port.CloseDevice();
        } else {
            if (draft.model != live.model) {
                draft.model = live.model;
                draft.modified = true;
            }
            draft.numberOfDspSetups = live.numberOfDspSetups;
            draft.numberOfChannels = live.numberOfChannels;
        }
        host.showDocument(true);
    }

    const bool connected = port.IsOpen();
    host.setConnected(connected);
    if (connected) {
        host.startReceiveTimer();
        if (live.activedspsetup != -1)
            host.scrollLiveToSetup(live.activedspsetup);
    }
    host.setStatusText(_("Ready"));
    return connected;
}

void CAmpLink::closeConnection()
{
    host.setConnected(false);
    port.CloseDevice();
    host.stopReceiveTimer();
}

void CAmpLink::heartbeat(bool uploadBusy)
{
    if (uploadBusy || isBusy())
        return;
    if (!receiveAttached())
        closeConnection();
}

// --- Read commands ----------------------------------------------------------

bool CAmpLink::receiveStatus(CDocument& doc)
{
    Busy busy(*this);
    static const char kStatusPrefix[] = "status\rPanel communication: OK\rActive DSP setup: ";
    const size_t prefixLength = sizeof kStatusPrefix - 1; // 49 bytes

    // 1. Status and active setup.
    bool readFailed = false;
    const std::string status = rawReply("status\r", 500, &readFailed);
    bool statusOk = false;
    int active = -1;
    if (!readFailed && startsWith(status, kStatusPrefix)) {
        const std::string rest = status.substr(prefixLength);
        if (startsWith(rest, "None\r")) {
            statusOk = true;
        } else if (rest.size() >= 4 && isdigit(static_cast<unsigned char>(rest[0]))
                   && isdigit(static_cast<unsigned char>(rest[1])) && isdigit(static_cast<unsigned char>(rest[2]))
                   && rest[3] == '\r') {
            active = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0') - 1;
            statusOk = true;
        }
    }
    if (!statusOk) {
        port.CloseDevice();
        if (status.empty())
            showMessage(wxString::Format(_("No response from the AMP.\nPlease check if the serial port %s is indeed connected to an %s AMP\nand that the AMP is in standby-mode, i.e. the frontpanel-Switch is in the zero position"),
                                         elided(doc.port), kBrand),
                        wxOK | wxICON_ERROR);
        else if (status == "status\r\r\nERROR\r\n")
            showMessage(wxString::Format(_("The serial port %s seems to be connected to a modem, not to an %s AMP"), elided(doc.port), kBrand),
                        wxOK | wxICON_ERROR);
        else
            showMessage(wxString::Format(_("The AMP response \"%s\" to the status command is not as expected.\nThe serial port is likely connected to an unexpected device, for example a Modem.\nPlease check if the serial port %s is indeed connected to an %s AMP\nwith firmware version FW V205 or newer."),
                                         elided(utf8OrWindows1252Text(status)), elided(doc.port), kBrand),
                        wxOK | wxICON_ERROR);
        return false;
    }
    if (active != doc.activedspsetup) {
        doc.activedspsetup = active;
        doc.modified = true;
    }

    // 2. Firmware version; 205 when the reply does not name one.
    int version = 205;
    const std::string versionReply = rawReply("version\r", 300, &readFailed);
    if (versionReply.size() >= 16 && startsWith(versionReply, "version\rFWV")) {
        int number, overflow;
        if (scanInt(versionReply, 11, &number, &overflow))
            version = number;
    }
    if (version > fwNewest)
        showMessage(wxString::Format(_("WARNING: This version of the PC software is not designed to communicate with this firmware version of the amplifier. Please update from %s"),
                                     elided(makerWebAddress())),
                    wxOK | wxICON_EXCLAMATION);
    else if (version < fwCurrent)
        showMessage(wxString::Format(_("The %s amplifier connected is equiped with firmware version %04d.\nNewer firmware versions are available, offering more speed and functionality.\nPlease contact your dealer if you want to update"),
                                     kBrand, version),
                    wxOK | wxICON_EXCLAMATION);
    doc.firmwareVersion = version;

    // 3. Old firmware: the model from whether a sixth setup slot exists.
    if (version < fwAcknowledge) {
        const std::string probe = rawReply("dldsetup6\r", 300, &readFailed);
        if (readFailed)
            return true;
        if (startsWith(probe, "dldsetup6\rUpdate contro")) {
            // The amplifier asks whether setup 6 is to be updated: decline.
            writeCommand("n\r", 2);
            if (doc.model != 1) {
                doc.model = 1;
                doc.numberOfDspSetups = 10;
                doc.modified = true;
            }
            expectResponse("n\r", 500);
        } else if (doc.model != 0) {
            doc.model = 0;
            doc.numberOfDspSetups = 5;
            doc.modified = true;
        }
        return true;
    }

    // 4. The number of setup slots, and the model from it.
    const std::string count = rawReply("getnsu\r", 300, &readFailed);
    if (readFailed || !startsWith(count, "getnsu\r"))
        return true;
    int n = 5, overflow = 0;
    if (!scanInt(count, 7, &n, &overflow))
        n = overflow > 0 ? INT_MAX : overflow < 0 ? INT_MIN : 5;
    const int model = n == 5 ? 0 : (n >= 0 && n <= 10) ? 1 : 2;
    if (model != doc.model) {
        doc.model = model;
        doc.modified = true;
    }
    // The document has 1000 slots; a larger count never reaches beyond them.
    doc.numberOfDspSetups = clampSetupCount(n);

    // 5. The amplifier name.
    host.setStatusText(_("Reading Setup Names"));
    writeCommand("nm\r", 3);
    wxString reply;
    if (getResponse(reply, 200))
        doc.ampname = secondLine(reply);
    else
        showMessage(_("The amplifier name was not readable. This could be caused by an amplifier name set with an old version of this Program using an obsolete character set. Please re-set the amplifier name"),
                    wxOK | wxICON_ERROR);

    // 6. The setup names.
    if (version >= fwCurrent) {
        const BulkNames bulk = readBulkNames(doc);
        if (bulk == BulkNames::read)
            return true;
        // The amplifier may still be sending the bulk reply (long names at a
        // low rate): its rest must not be taken for the answer to the first
        // name asked for one by one.
        if (bulk == BulkNames::timedOut)
            drainReply(clampSetupCount(doc.numberOfDspSetups));
    }
    return receiveNamesOneByOne(doc);
}

bool CAmpLink::receiveNamesOneByOne(CDocument& doc)
{
    const int count = clampSetupCount(doc.numberOfDspSetups);
    for (int i = 1; i <= count; ++i) {
        host.setStatusText(wxString::Format(_("Reading Setup %d of %d"), i, count));
        const wxString command = wxString::Format("getname%03d\r", i);
        writeCommand(std::string(command.utf8_str()));
        // A name stored in an older character set is still the slot's name:
        // the reply is read as the bulk read's fallback reads it.
        std::string bytes;
        const bool replied = collectReply(200, bytes) == Collected::acknowledged;
        const wxString reply = utf8OrWindows1252Text(bytes);
        if (!replied || !reply.StartsWith(command)) {
            showMessage(wxString::Format(_("The AMP response for command \"%s\" is not as expected. Please check cabeling"), command),
                        wxOK | wxICON_ERROR);
            port.CloseDevice();
            return false;
        }
        const wxString name = secondLine(reply);
        doc.dspsetup[i - 1].filename = name.empty() ? name : name + ".qds";
        host.liveFileUploaded(i - 1, true);
    }
    return true;
}

bool CAmpLink::receiveGetnameA(CDocument& doc)
{
    return readBulkNames(doc) == BulkNames::read;
}

void CAmpLink::drainReply(int setups)
{
    Busy busy(*this);
    // The longest reply the slots can give, at the rate of the connection:
    // a device that never stops sending cannot hold the link for longer.
    const long long bytesPerSecond = std::max<long long>(1, connectionBaud / 10);
    const long long limitMs = 1000LL * setups * longestNameLineBytes / bytesPerSecond;
    const long long start = clock.millis();
    long long lastByte = start;
    for (;;) {
        clock.sleep(50);
        std::string bytes;
        const int n = readAppend(bytes, 499);
        if (n < 0 || bytes.find(kAck) != std::string::npos)
            return;
        const long long now = clock.millis();
        if (n > 0)
            lastByte = now;
        if (now - lastByte >= drainQuietMs || now - start >= limitMs)
            return;
    }
}

CAmpLink::BulkNames CAmpLink::readBulkNames(CDocument& doc)
{
    Busy busy(*this);
    static wxRegEx line;
    compiled(line, "^([^\t]*)\t([[:xdigit:]]{4})\t([[:xdigit:]]{4})$");

    if (writeCommand("getnamea\r", 9) <= 0)
        return BulkNames::failed;
    const long long start = clock.millis();
    int slot = 0;
    int shownSlots = 0; // the count the status bar shows
    std::string pending; // bytes after the last complete line
    bool wrongCommand = false;
    // A line that is neither the echo nor a name: the slots can no longer be
    // told apart (the reply carries no setup numbers), so the read fails once
    // the rest of the reply is in, and no later name is stored.
    bool strayLine = false;
    for (;;) {
        clock.sleep(50);
        const int n = readAppend(pending, 499);
        const bool shortRead = n < 200;
        bool ended = false;
        size_t pos = 0;
        while (!ended && !wrongCommand) {
            const size_t cr = pending.find('\r', pos);
            const size_t ack = pending.find(kAck, pos);
            if (ack != std::string::npos && (cr == std::string::npos || ack < cr)) {
                ended = true;
                break;
            }
            if (cr == std::string::npos)
                break;
            // A complete line, decoded as a whole; one that is not UTF-8 (a
            // name in an older character set) is a stray line like any other.
            wxString text;
            const bool utf8 = decodeUtf8(pending.substr(pos, cr - pos), &text);
            pos = cr + 1;
            if (!utf8) {
                strayLine = true;
                continue;
            }
            // The amplifier spells its unknown-command line "Wrong command !";
            // either spelling ends the read.
            if (text.CmpNoCase("Wrong Command !") == 0) {
                wrongCommand = true;
            } else if (strayLine || text.CmpNoCase("getnamea") == 0) {
                continue;
            } else if (!line.Matches(text)) {
                strayLine = true;
            } else if (slot < CDocument::maxDspSetups) {
                const wxString name = line.GetMatch(text, 1);
                unsigned long lower = 0, upper = 0;
                line.GetMatch(text, 2).ToULong(&lower, 16);
                line.GetMatch(text, 3).ToULong(&upper, 16);
                CDspSetup& setup = doc.dspsetup[slot];
                setup.filename = name.empty() ? name : name + ".qds";
                setup.crcLower = static_cast<unsigned short>(lower);
                setup.crcUpper = static_cast<unsigned short>(upper);
                host.liveFileUploaded(slot, shortRead);
                ++slot;
            }
        }
        // The count goes to the status bar once a pass, after the pass's
        // last name: the bar is painted only when the window runs again,
        // so a text per name showed the same and cost a status bar update
        // each (half a second for 300 names).
        if (slot != shownSlots) {
            shownSlots = slot;
            host.setStatusText(wxString::Format(_("Reading Setup %d of %d"), slot, doc.numberOfDspSetups));
        }
        pending.erase(0, pos);
        if (wrongCommand)
            return BulkNames::failed;
        if (ended)
            return strayLine ? BulkNames::failed : BulkNames::read;
        if (clock.millis() - start > bulkNamesTimeoutMs)
            return BulkNames::timedOut;
    }
}

bool CAmpLink::receiveDelays(CDocument& doc)
{
    Busy busy(*this);
    static wxRegEx delayLine, temperatureLine;
    compiled(delayLine, "^Delay[[:space:]]*(IN|OUT)([[:digit:]])[[:space:]]*=[[:space:]]*([[:digit:]]{5})[[:space:]]*$");
    compiled(temperatureLine, "^delayt[[:space:]]*([[:digit:]]{3})[[:space:]]*$");

    if (!port.IsOpen())
        return false;
    if (writeCommand("delay\r", 6) != 6) {
        showMessage(_("Error writing to the serial port"), wxOK | wxICON_ERROR);
        return false;
    }
    clock.sleep(200);
    std::string collected;
    for (int pass = 0; pass < 20; ++pass) {
        const int n = readAppend(collected, 499);
        if (n == 0)
            break;
        clock.sleep(100);
    }
    const size_t ack = collected.find(kAck);
    if (ack != std::string::npos)
        collected.erase(ack);

    wxString text;
    bool ok = decodeUtf8(collected, &text) && text.StartsWith("delay\rDelay ");
    if (ok) {
        int highest = 1;
        size_t pos = 0;
        while (ok && pos < text.length()) {
            size_t cr = text.find('\r', pos);
            if (cr == wxString::npos)
                cr = text.length();
            const wxString lineText = text.substr(pos, cr - pos);
            pos = cr + 1;
            if (lineText.empty() || lineText == "delay")
                continue;
            if (delayLine.Matches(lineText)) {
                long c = 0, t = 0;
                delayLine.GetMatch(lineText, 2).ToLong(&c);
                delayLine.GetMatch(lineText, 3).ToLong(&t);
                if (c < 1 || c > doc.numberOfChannels || c > CDocument::maxChannels
                    || (t > CChannel::maxTicks && t != 65535)) {
                    ok = false;
                    break;
                }
                if (t == 65535)
                    t = CChannel::maxTicks; // the amplifier's "largest delay"
                // At the draft's air temperature, as every delay.
                const double metres = CChannel::tick2meter(static_cast<int>(t), draft.getMeters_per_second());
                if (delayLine.GetMatch(lineText, 1) == "IN")
                    doc.channel[c - 1].delayXLR = metres;
                else
                    doc.channel[c - 1].delayDAY = metres;
                highest = std::max(highest, static_cast<int>(c));
            } else if (temperatureLine.Matches(lineText)) {
                long v = 0;
                temperatureLine.GetMatch(lineText, 1).ToLong(&v);
                if (v > 255) {
                    ok = false;
                    break;
                }
                const double celsius = static_cast<signed char>(static_cast<unsigned char>(v));
                if (celsius != doc.temperature) {
                    doc.temperature = celsius;
                    doc.modified = true;
                }
            } else {
                ok = false;
            }
        }
        doc.numberOfChannels = highest;
    }
    if (ok)
        return true;
    port.CloseDevice();
    showMessage(wxString::Format(_("The response \"%s\" to the delay command is not as expected\nPlease verify the connection and the AMP firmware version"),
                                 elided(utf8OrWindows1252Text(collected))),
                wxOK | wxICON_ERROR);
    return false;
}

bool CAmpLink::receivePwr(CDocument& doc)
{
    Busy busy(*this);
    wxString reply;
    const bool ok = writeCommand("pwr?\r", 5) == 5 && getResponse(reply, 200) && reply.StartsWith("pwr?\r")
                    && reply.length() > 5;
    if (!ok) {
        showMessage(_("Error receiving the power state"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    doc.powerOn = reply[5] == 'y';
    return true;
}

bool CAmpLink::receiveMutes(CDocument& doc)
{
    Busy busy(*this);
    const int channels = std::min(doc.numberOfChannels, static_cast<int>(CDocument::maxChannels));
    for (int c = 1; c <= channels; ++c) {
        const wxString command = wxString::Format("mu%d?\r", c);
        const std::string bytes(command.utf8_str());
        wxString reply;
        if (writeCommand(bytes) != static_cast<int>(bytes.size()) || !getResponse(reply, 200)
            || !reply.StartsWith(command) || reply.length() <= command.length()) {
            showMessage(_("Error receiving the mute states"), wxOK | wxICON_EXCLAMATION);
            return false;
        }
        doc.channel[c - 1].muted = reply[command.length()] == 'y';
    }
    return true;
}

// --- Set commands -----------------------------------------------------------

bool CAmpLink::refuseControlCharacters(const wxString& name)
{
    // CR, LF, ETX and the like inside a name would end the command early and
    // let the rest of the name run as commands of its own.
    for (const wxUniChar c : name) {
        if (c < 0x20) {
            showMessage(_("The name contains control characters (such as line breaks or tabs), which cannot be sent to the AMP.\nPlease choose another name"),
                        wxOK | wxICON_ERROR);
            return true;
        }
    }
    return false;
}

void CAmpLink::sendAmpname(const wxString& name)
{
    if (refuseControlCharacters(name))
        return;
    const wxString command = wxString::Format("nm=%s\r", name);
    sendAndExpect(command, command, 500);
}

bool CAmpLink::sendDelayres()
{
    Busy busy(*this);
    BusyCursor cursor(host);
    if (!port.IsOpen())
        return false;
    if (!sendAndExpect("delayres\r", "delayres\r", 30000))
        return false;
    const int channels = std::min(live.numberOfChannels, static_cast<int>(CDocument::maxChannels));
    for (int c = 0; c < channels; ++c) {
        live.channel[c].delayXLR = 0.0;
        live.channel[c].delayDAY = 0.0;
    }
    return true;
}

bool CAmpLink::sendDelayTemperature(double celsius)
{
    Busy busy(*this);
    BusyCursor cursor(host);
    if (!port.IsOpen() || !std::isfinite(celsius))
        return false;
    // The nearest whole degree (halves away from zero) as a signed byte.
    const long long degrees = static_cast<long long>(std::fmod(std::round(celsius), 256.0));
    const int byte = static_cast<int>((degrees % 256 + 256) % 256);
    const wxString command = wxString::Format("delayt%03d\r", byte);
    if (!sendAndExpect(command, command, 500))
        return false;
    if (celsius != live.temperature) {
        live.temperature = celsius;
        live.modified = true;
    }
    return true;
}

void CAmpLink::sendDelay(int channel, bool output, double metres)
{
    Busy busy(*this);
    BusyCursor cursor(host);
    const wxString notConnected = _("Not connected to AMP");
    int ticks = 0;
    // Delays convert at the draft's air temperature, also the live ones.
    if (!port.IsOpen() || channel < 0 || channel >= CDocument::maxChannels
        || !CChannel::meter2tick(metres, draft.getMeters_per_second(), &ticks)) {
        host.setStatusText(notConnected);
        return;
    }
    const wxString command = wxString::Format("delay%c%d%05d\r", output ? 'o' : 'i', channel + 1, ticks);
    const bool ok = sendAndExpect(command, command, 500);
    if (ok) {
        if (output)
            live.channel[channel].delayDAY = metres;
        else
            live.channel[channel].delayXLR = metres;
    }
    // Older firmware needs time to apply a delay before the next command.
    if (live.firmwareVersion < fwCurrent)
        clock.sleep(500);
    if (ok)
        host.setStatusText(wxString::Format(_("New delay for channel %d %s transfered to AMP"), channel + 1,
                                            output ? _("output") : _("input")));
    else
        host.setStatusText(notConnected);
}

bool CAmpLink::sendSetName(int setup, const wchar_t* name)
{
    if (live.firmwareVersion < fwAcknowledge)
        return true;
    const wxString text = name != nullptr ? wxString(name) : wxString();
    if (refuseControlCharacters(text))
        return false;
    const wxString command = wxString::Format("setname%03d=%s\r", setup + 1, text);
    return sendAndExpect(command, command, 500);
}

void CAmpLink::sendPwr(bool on)
{
    Busy busy(*this);
    BusyCursor cursor(host);
    if (!port.IsOpen())
        return;
    const wxString command = wxString::Format("pwr%s\r", on ? "yy" : "nn");
    if (sendAndExpect(command, command, 500))
        host.setStatusText(wxString::Format(_("Switch power to %s"), on ? _("ON") : _("OFF")));
}

void CAmpLink::sendMute(int channel, bool mute)
{
    Busy busy(*this);
    BusyCursor cursor(host);
    const wxString notConnected = _("Not connected to AMP");
    if (!port.IsOpen() || channel < 0 || channel >= CDocument::maxChannels) {
        host.setStatusText(notConnected);
        return;
    }
    const wxString command = wxString::Format("mu%d%c\r", channel + 1, mute ? 'y' : 'n');
    if (!sendAndExpect(command, command, 500)) {
        host.setStatusText(notConnected);
        return;
    }
    live.channel[channel].muted = mute;
    host.setStatusText(wxString::Format(_("Channel %d %s"), channel + 1, mute ? _("muted") : _("unmuted")));
}

bool CAmpLink::sendDspon(int setup)
{
    Busy busy(*this);
    if (!port.IsOpen()) {
        host.setStatusText(_("Not connected to AMP"));
        return false;
    }
    const wxString command = setup < 0 ? wxString("dspoff\r") : wxString::Format("dspon%03d\r", setup + 1);
    const bool ok = sendAndExpect(command, command, 3000);
    // The amplifier switches its DSP program: give it time before anything else.
    clock.sleep(500);
    if (!ok) {
        showMessage(_("Error writing to the serial port"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    const int active = setup < 0 ? -1 : setup;
    if (active != live.activedspsetup) {
        live.activedspsetup = active;
        live.modified = true;
    }
    host.setConnected(true);
    host.setStatusText(_("DSP Activation changed"));
    return true;
}
