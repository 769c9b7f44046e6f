/*
 * Simulates the amplifier's side of the serial protocol for tests. Bytes enter through receive()
 * one character at a time, and the mode decides where each one goes: Command and Question collect
 * a line for command(), Part collects a setup part, and Trailer collects its checksum. A dldsetup
 * line moves to Question, a following "y" moves to Part, and the end byte moves to Trailer
 * (firmware 250 on) or straight to finishPart(). finishPart() decodes the part, checks its CRC and
 * stores it in the slot that was asked for. Every state change sets changed_, which takeChanged()
 * reads and clears, and formatState()/parseState() convert the state to and from text.
 */
#include "amplifier.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

namespace ampsim {

// Each model maps to a fixed number of setup slots; an unknown model gives 0 slots, so every setup
// number is then invalid.
int setupsOfModel(const std::string& model)
{
    if (model == "V0100")
        return 5;
    if (model == "V0150")
        return 10;
    if (model == "V0151")
        return 300;
    return 0;
}

// Works on each byte low bit first: shift right, and fold in 0xA001 when the bit shifted out was
// set. It starts at 0 with no final XOR, so an empty input gives 0.
uint16_t crc16(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

namespace {

// The -1 result lets callers reject any character that is not a hex digit with a single test.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\r' || c == '\n';
}

// Rejects truncated sequences, stray continuation bytes, overlong forms, surrogates and values
// above 0x10FFFF. For example, "\xC0\x80" decodes to 0, which is below its minimum of 0x80, so it
// is refused.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more;
        unsigned min;
        unsigned value;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, value = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so that index must be inside the string.
        if (i + more >= s.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (d & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// An empty string counts as not numeric, so an empty value never reaches std::stoi.
bool allDigits(const std::string& s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

} // namespace

// Slides along the text one character at a time and takes only five-character tokens "0xHH"
// followed by a separator; any other character is skipped. For example, "0X1A," gives byte 0x1A.
// *upper follows the case of the x in the last token taken. A final token with no separator after
// it is not counted.
std::vector<uint8_t> scanTokens(const std::string& text, bool* upper)
{
    std::vector<uint8_t> bytes;
    *upper = false;
    size_t i = 0;
    while (i + 5 <= text.size()) {
        const char x = text[i + 1];
        const int hi = hexValue(text[i + 2]);
        const int lo = hexValue(text[i + 3]);
        if (text[i] == '0' && (x == 'x' || x == 'X') && hi >= 0 && lo >= 0 && isSeparator(text[i + 4])) {
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            *upper = x == 'X';
            i += 5;
        } else {
            ++i;
        }
    }
    return bytes;
}

// The first character, Y or y, gives the upper or lower flag. After it, each single shortcut
// character or five-character base-85 group becomes one 32-bit word. A trailing group shorter than
// five characters makes the whole text fail, while "Y" alone succeeds with no bytes.
bool decodeMAscii85(const std::string& text, std::vector<uint8_t>* bytes, bool* upper)
{
    bytes->clear();
    if (text.empty() || (text[0] != 'Y' && text[0] != 'y'))
        return false;
    *upper = text[0] == 'Y';
    size_t i = 1;
    while (i < text.size()) {
        uint32_t v;
        switch (text[i]) {
        case 'z': v = 0x00000000; ++i; break;
        case '{': v = 0x00000001; ++i; break;
        case '|': v = 0x00000100; ++i; break;
        case '}': v = 0x00010000; ++i; break;
        case '~': v = 0x01000000; ++i; break;
        // A group is read with each character worth its code minus 33. For example, "!!!!\"" gives
        // w = 1, so the output bytes are 00 00 00 01.
        default: {
            if (i + 5 > text.size())
                return false;
            uint64_t w = 0;
            for (int k = 0; k < 5; ++k) {
                const int c = static_cast<unsigned char>(text[i + k]);
                if (c < 33 || c >= 33 + 85)
                    return false;
                w = w * 85 + static_cast<uint64_t>(c - 33);
            }
            // Five base-85 digits can exceed 32 bits, and such a group is refused rather than
            // truncated.
            if (w > 0xFFFFFFFFull)
                return false;
            v = static_cast<uint32_t>(w);
            i += 5;
        }
        }
        // Each word is written most significant byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes->push_back(static_cast<uint8_t>(v >> shift));
    }
    return true;
}

Amplifier::Amplifier(const AmpOptions& options) : options_(options)
{
    // The slot count comes only from the model and never changes afterwards; validSetup() and
    // parseState() both measure against it.
    state_.setups.resize(static_cast<size_t>(setupsOfModel(options.model)));
}

bool Amplifier::takeChanged()
{
    const bool was = changed_;
    changed_ = false;
    return was;
}

void Amplifier::lineNoise()
{
    line_.clear();
    lineTooLong_ = false;
}

bool Amplifier::validSetup(int number) const
{
    // Setup numbers are 1-based on the wire, so 1 to setups.size() are accepted.
    return number >= 1 && static_cast<size_t>(number) <= state_.setups.size();
}

// The echo of the command line, the answer, and from firmware 250 on the ACK.
std::string Amplifier::reply(const std::string& line, const std::string& body, bool ack)
{
    std::string echo = line;
    // With the wrongEchoPrefix option, matching lines get a "?" appended to their echo. This lets
    // tests feed a sender an echo it cannot match.
    if (!options_.wrongEchoPrefix.empty() && line.compare(0, options_.wrongEchoPrefix.size(), options_.wrongEchoPrefix) == 0)
        echo += "?";
    std::string out = echo + "\r" + body;
    // The ACK is added only when the caller asks for it, the firmware is 250 or later, and the
    // noAck option is off.
    if (ack && options_.firmware >= 250 && !options_.noAck)
        out += kAck;
    return out;
}

std::string Amplifier::wrongCommand(const std::string& line)
{
    return reply(line, "Wrong command !\r");
}

// Output from every character in the buffer is concatenated into one return value. Because
// command() can switch the mode partway through, bytes that follow "y\r" in the same buffer
// already count as part data.
std::string Amplifier::receive(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        switch (mode_) {
        case Mode::Part:
            if (c == kEndOfText) {
                out += endOfPart();
            } else if (part_.size() >= kMaxPart) {
                // A part beyond any setup memory: refused, back to commands.
                part_.clear();
                mode_ = Mode::Command;
                out += "Setup too large !\r";
            } else {
                part_ += c;
            }
            break;
        case Mode::Trailer:
            if (c == '\r') {
                out += finishPart(trailer_);
            } else if (trailer_.size() < 8) {
                trailer_ += c;
            }
            break;
        case Mode::Command:
        case Mode::Question:
            if (c == '\r') {
                // An over-long line is answered without an echo when its CR arrives, and the
                // answer also ends any pending question.
                if (lineTooLong_) {
                    lineTooLong_ = false;
                    line_.clear();
                    mode_ = Mode::Command;
                    std::string answer = "Wrong command !\r";
                    if (options_.firmware >= 250 && !options_.noAck)
                        answer += kAck;
                    out += answer;
                } else if (!line_.empty()) {
                    // The line is copied and cleared before command() runs, so the next characters
                    // start a fresh line whatever mode command() leaves behind.
                    const std::string line = line_;
                    line_.clear();
                    out += command(line);
                }
            } else if (c == '\n' || c == kEndOfText) {
                // Line feeds and the end byte of the reset sequence carry no command.
            } else if (line_.size() >= kMaxLine) {
                lineTooLong_ = true;
            } else {
                line_ += c;
            }
            break;
        }
    }
    return out;
}

std::string Amplifier::command(const std::string& line)
{
    const int fw = options_.firmware;
    // Any line ends a question. Only "y" opens a part and "n" gets a bare echo; every other line
    // is then handled as an ordinary command.
    if (mode_ == Mode::Question) {
        mode_ = Mode::Command;
        if (line == "y") {
            mode_ = Mode::Part;
            part_.clear();
            return reply(line, "Please start sending of setup (2 files = data + prog) !\r");
        }
        if (line == "n")
            return reply(line, "");
    }
    if (!validUtf8(line))
        return wrongCommand(line);

    char text[64];
    if (line == "status") {
        // In modem mode the status query gets the modem-style ERROR reply instead of an echoed
        // answer.
        if (options_.modem)
            return "status\r\r\nERROR\r\n";
        // activeSetup is held 0-based with -1 for none; status reports it 1-based in three digits,
        // for example 2 becomes "003".
        if (state_.activeSetup < 0)
            std::snprintf(text, sizeof text, "None\r");
        else
            std::snprintf(text, sizeof text, "%03d\r", state_.activeSetup + 1);
        return reply(line, std::string("Panel communication: OK\rActive DSP setup: ") + text);
    }
    if (line == "version") {
        std::snprintf(text, sizeof text, "FWV%04d\r", fw);
        return reply(line, text);
    }
    // Takes one to three digits, so "dldsetup7" and "dldsetup007" both ask about setup 7; a number
    // outside the slots is refused.
    if (line.compare(0, 8, "dldsetup") == 0 && line.size() > 8 && line.size() <= 11 && allDigits(line.substr(8))) {
        const int n = std::stoi(line.substr(8));
        if (!validSetup(n))
            return wrongCommand(line);
        questionSetup_ = n;
        mode_ = Mode::Question;
        // The question ends in "? " with no CR, and the ACK follows it directly.
        std::snprintf(text, sizeof text, "Update controller setup no: %03d ? ", n);
        return reply(line, text);
    }
    if (line == "delay") {
        std::string body;
        // The delay report always lists four channels, whatever the model.
        for (int c = 0; c < 4; ++c) {
            std::snprintf(text, sizeof text, "Delay IN%d = %05d\rDelay OUT%d = %05d\r", c + 1,
                          state_.delayIn[c], c + 1, state_.delayOut[c]);
            body += text;
        }
        std::snprintf(text, sizeof text, "delayt%03d\r", state_.temperatureByte);
        return reply(line, body + text);
    }
    if (line == "delayres") {
        for (int c = 0; c < 4; ++c)
            state_.delayIn[c] = state_.delayOut[c] = 0;
        changed_ = true;
        return reply(line, "");
    }
    // The patterns are static so that they are compiled once, not on every command.
    static const std::regex delaySet("delay([io])([1-4])([0-9]{5})");
    static const std::regex delayTemp("delayt([0-9]{3})");
    static const std::regex mute("mu([1-4])([yn?])");
    static const std::regex dspon("dspon([0-9]{3})");
    static const std::regex getname("getname([0-9]{3})");
    static const std::regex setname("setname([0-9]{3})=(.*)");
    std::smatch m;
    if (std::regex_match(line, m, delaySet)) {
        const int ticks = std::stoi(m[3]);
        // A tick count above 32751 is refused and leaves the stored delay unchanged.
        if (ticks > 32751)
            return wrongCommand(line);
        const int c = std::stoi(m[2]) - 1;
        (m[1] == "i" ? state_.delayIn : state_.delayOut)[c] = ticks;
        changed_ = true;
        return reply(line, "");
    }
    if (std::regex_match(line, m, delayTemp)) {
        const int t = std::stoi(m[1]);
        if (t > 255)
            return wrongCommand(line);
        state_.temperatureByte = t;
        changed_ = true;
        return reply(line, "");
    }
    if (std::regex_match(line, m, mute)) {
        const int c = std::stoi(m[1]) - 1;
        // A "?" only queries the mute state and does not set changed_.
        if (m[2] == "?")
            return reply(line, state_.muted[c] ? "y\r" : "n\r");
        state_.muted[c] = m[2] == "y";
        changed_ = true;
        return reply(line, "");
    }
    if (line == "pwryy" || line == "pwrnn") {
        state_.powerOn = line == "pwryy";
        changed_ = true;
        return reply(line, "");
    }
    if (line == "pwr?" && fw >= 300)
        return reply(line, state_.powerOn ? "y\r" : "n\r");
    if (line == "dspoff") {
        state_.activeSetup = -1;
        changed_ = true;
        return reply(line, "");
    }
    if (std::regex_match(line, m, dspon)) {
        const int n = std::stoi(m[1]);
        if (!validSetup(n))
            return wrongCommand(line);
        state_.activeSetup = n - 1;
        changed_ = true;
        return reply(line, "");
    }
    // From firmware 250 on, these name and count commands exist; below that they fall through to
    // "Wrong command".
    if (fw >= 250) {
        if (line == "getnsu") {
            std::snprintf(text, sizeof text, "%d\r", static_cast<int>(state_.setups.size()));
            return reply(line, text);
        }
        if (line == "nm")
            return reply(line, state_.name + "\r");
        if (line.compare(0, 3, "nm=") == 0) {
            state_.name = line.substr(3);
            changed_ = true;
            return reply(line, "");
        }
        if (std::regex_match(line, m, getname)) {
            const int n = std::stoi(m[1]);
            if (!validSetup(n))
                return wrongCommand(line);
            return reply(line, state_.setups[static_cast<size_t>(n - 1)].name + "\r");
        }
        if (std::regex_match(line, m, setname)) {
            const int n = std::stoi(m[1]);
            // Names containing a tab are refused, because getnamea separates its fields with tabs.
            if (!validSetup(n) || m[2].str().find('\t') != std::string::npos)
                return wrongCommand(line);
            state_.setups[static_cast<size_t>(n - 1)].name = m[2];
            changed_ = true;
            return reply(line, "");
        }
    }
    if (fw >= 300 && line == "getnamea") {
        std::string body;
        for (const SetupSlot& s : state_.setups) {
            // Each slot is listed as its name, then the lower and upper CRC in four hex digits.
            std::snprintf(text, sizeof text, "\t%04x\t%04x\r", s.crcLower, s.crcUpper);
            body += s.name + text;
        }
        return reply(line, body);
    }
    return wrongCommand(line);
}

// The end byte of a part: from firmware 250 on its checksum trailer follows;
// below, the part is taken as it came.
std::string Amplifier::endOfPart()
{
    // Below firmware 250 there is no trailer, so the part is finished at once with an empty one.
    if (options_.firmware >= 250) {
        trailer_.clear();
        mode_ = Mode::Trailer;
        return std::string();
    }
    return finishPart(std::string());
}

std::string Amplifier::finishPart(const std::string& trailer)
{
    // Every outcome returns to Command mode, so a refused part needs a new dldsetup and "y" before
    // it can be sent again.
    mode_ = Mode::Command;
    const int fw = options_.firmware;
    const bool ack = fw >= 250 && !options_.noAck;
    const std::string refused = std::string("Wrong checksum !\r") + (ack ? std::string(1, kAck) : std::string());

    std::vector<uint8_t> bytes;
    bool upper = false;
    if (fw >= 300) {
        // A part that cannot be decoded is refused before any checksum is compared, and the slot
        // is left as it was.
        if (!decodeMAscii85(part_, &bytes, &upper)) {
            part_.clear();
            return refused;
        }
    } else {
        bytes = scanTokens(part_, &upper);
    }
    part_.clear();

    uint16_t crc = crc16(bytes);
    // Below firmware 250 no checksum is compared, and the computed CRC is stored whatever arrived.
    if (fw >= 250) {
        int expected = -1;
        // Only exactly four hex digits give an expected value; anything else leaves -1, which no
        // 16-bit CRC equals.
        if (trailer.size() == 4 && hexValue(trailer[0]) >= 0 && hexValue(trailer[1]) >= 0
            && hexValue(trailer[2]) >= 0 && hexValue(trailer[3]) >= 0)
            expected = std::stoi(trailer, nullptr, 16);
        // The Ascii85 form pads a part with up to three zero bytes, which the
        // sender's checksum does not cover.
        bool match = crc == expected;
        // Example: five data bytes are decoded as eight. The loop drops trailing zeros one at a
        // time, up to three, until the CRC matches the trailer.
        for (int pad = 0; !match && fw >= 300 && pad < 3 && !bytes.empty() && bytes.back() == 0; ++pad) {
            bytes.pop_back();
            crc = crc16(bytes);
            match = crc == expected;
        }
        if (!match)
            return refused;
    }
    // The slot is the one named by the last accepted dldsetup question.
    SetupSlot& slot = state_.setups[static_cast<size_t>(questionSetup_ - 1)];
    (upper ? slot.crcUpper : slot.crcLower) = crc;
    changed_ = true;
    return ack ? std::string(1, kAck) : std::string();
}

// Slots with no name and both CRCs at zero are left out, so a fresh amplifier lists no setup
// lines.
std::string formatState(const AmpState& s)
{
    std::ostringstream out;
    out << "name " << s.name << "\n";
    if (s.activeSetup < 0)
        out << "active none\n";
    else
        out << "active " << s.activeSetup + 1 << "\n";
    out << "power " << (s.powerOn ? "on" : "off") << "\n";
    out << "temperature " << s.temperatureByte << "\n";
    char text[64];
    for (int c = 0; c < 4; ++c) {
        std::snprintf(text, sizeof text, "channel %d in %d out %d mute %s\n", c + 1, s.delayIn[c],
                      s.delayOut[c], s.muted[c] ? "y" : "n");
        out << text;
    }
    for (size_t i = 0; i < s.setups.size(); ++i) {
        const SetupSlot& slot = s.setups[i];
        if (slot.name.empty() && slot.crcLower == 0 && slot.crcUpper == 0)
            continue;
        std::snprintf(text, sizeof text, "setup %zu %04x %04x ", i + 1, slot.crcLower, slot.crcUpper);
        out << text << slot.name << "\n";
    }
    return out.str();
}

bool parseState(const std::string& text, AmpState* s, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    AmpState parsed = *s;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and lines starting with "#" are skipped, but they still count toward the
        // line number.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.size() > 1000) {
            *error = "line " + std::to_string(number) + " is longer than 1000 characters";
            return false;
        }
        const size_t space = line.find(' ');
        // The key is the text before the first space, and the value is everything after it, so a
        // name may contain spaces.
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::smatch m;
        static const std::regex channel("([1-4]) in ([0-9]{1,5}) out ([0-9]{1,5}) mute ([yn])");
        static const std::regex setup("([0-9]{1,4}) ([0-9a-fA-F]{4}) ([0-9a-fA-F]{4}) ?(.*)");
        bool ok = true;
        if (key == "name") {
            parsed.name = value;
        } else if (key == "active") {
            if (value == "none")
                parsed.activeSetup = -1;
            else if (allDigits(value) && value.size() <= 4 && std::stoi(value) >= 1
                     && static_cast<size_t>(std::stoi(value)) <= parsed.setups.size())
                parsed.activeSetup = std::stoi(value) - 1;
            else
                ok = false;
        } else if (key == "power") {
            // The power value is assigned even when invalid; that is harmless because a failed
            // parse discards the copy.
            ok = value == "on" || value == "off";
            parsed.powerOn = value == "on";
        } else if (key == "temperature") {
            ok = allDigits(value) && value.size() <= 3 && std::stoi(value) <= 255;
            if (ok)
                parsed.temperatureByte = std::stoi(value);
        } else if (key == "channel" && std::regex_match(value, m, channel)) {
            const int c = std::stoi(m[1]) - 1;
            const int in = std::stoi(m[2]);
            const int out = std::stoi(m[3]);
            // Delays above 32751 fail the parse, the same limit the delay command applies.
            ok = in <= 32751 && out <= 32751;
            parsed.delayIn[c] = in;
            parsed.delayOut[c] = out;
            parsed.muted[c] = m[4] == "y";
        } else if (key == "setup" && std::regex_match(value, m, setup)) {
            const int n = std::stoi(m[1]);
            ok = n >= 1 && static_cast<size_t>(n) <= parsed.setups.size();
            if (ok) {
                SetupSlot& slot = parsed.setups[static_cast<size_t>(n - 1)];
                slot.crcLower = static_cast<uint16_t>(std::stoi(m[2], nullptr, 16));
                slot.crcUpper = static_cast<uint16_t>(std::stoi(m[3], nullptr, 16));
                slot.name = m[4];
            }
        } else {
            // An unknown key, or a channel or setup value that does not match its pattern, fails
            // the whole parse.
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": \"" + line + "\" is not a valid state line";
            return false;
        }
    }
    *s = parsed;
    return true;
}

} // namespace ampsim
