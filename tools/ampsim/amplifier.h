// The amplifier's side of the serial command protocol, without any I/O:
// bytes from the configurator go in, the bytes the amplifier answers come out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ampsim {

const char kAck = 0x06;
const char kEndOfText = 0x03;

struct SetupSlot
{
    std::string name; // as the configurator set it, without ".qds"
    uint16_t crcLower = 0;
    uint16_t crcUpper = 0;
};

// Everything the amplifier remembers between commands.
struct AmpState
{
    std::string name = "Vanto 1";
    int activeSetup = -1;        // 0-based, -1 for none (DSP bypassed)
    bool powerOn = false;
    int temperatureByte = 19;    // the delay temperature as sent: 0..255, a signed byte
    bool muted[4] = {false, false, false, false};
    int delayIn[4] = {0, 0, 0, 0};  // ticks of 1/96000 s, 0..32751
    int delayOut[4] = {0, 0, 0, 0};
    std::vector<SetupSlot> setups; // as many as the model has
};

struct AmpOptions
{
    int firmware = 310;
    std::string model = "V0151";
    bool noAck = false;             // no ACK even from firmware 250 on
    std::string wrongEchoPrefix;    // commands starting with this get a changed echo
    bool modem = false;             // "status" answered as a modem does
};

// The number of setup slots of a model ("V0100", "V0150", "V0151"); 0 for
// an unknown model.
int setupsOfModel(const std::string& model);

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0), as the
// configurator computes it over a setup part's bytes.
uint16_t crc16(const std::vector<uint8_t>& bytes);

// The byte values of the "0x12," tokens of a setup part's text; `upper`
// tells whether the last token has a capital X.
std::vector<uint8_t> scanTokens(const std::string& text, bool* upper);

// Decodes the Ascii85 variant of setup parts from firmware 300 on (a mark
// "Y" for the upper part or "y" for the lower, then groups); false when the
// text is not of that form.
bool decodeMAscii85(const std::string& text, std::vector<uint8_t>* bytes, bool* upper);

class Amplifier
{
public:
    explicit Amplifier(const AmpOptions& options);

    // Feeds bytes received from the configurator; gives the bytes to send back.
    std::string receive(const std::string& bytes);
    // The line noise of a wrong baud rate: a partial command line is lost.
    void lineNoise();

    AmpState& state() { return state_; }
    const AmpState& state() const { return state_; }
    // True once after each change of the state (for rewriting the state file).
    bool takeChanged();

    // True while a setup part is being received; the count of its bytes so far.
    bool receivingPart() const { return mode_ == Mode::Part; }
    size_t partBytes() const { return part_.size(); }

    // The longest command line kept; a longer one is answered "Wrong command !".
    static const size_t kMaxLine = 256;
    // The largest setup part accepted.
    static const size_t kMaxPart = 4u << 20;

private:
    enum class Mode { Command, Question, Part, Trailer };

    std::string command(const std::string& line);
    std::string reply(const std::string& line, const std::string& body, bool ack = true);
    std::string wrongCommand(const std::string& line);
    std::string endOfPart();
    std::string finishPart(const std::string& trailer);
    bool validSetup(int number) const;

    AmpOptions options_;
    AmpState state_;
    bool changed_ = false;
    Mode mode_ = Mode::Command;
    std::string line_;
    bool lineTooLong_ = false;
    int questionSetup_ = 0; // 1-based setup of a pending "dldsetup" question or transfer
    std::string part_;
    std::string trailer_;
};

// The state file: one "key value" line per item, readable and writable by tests.
std::string formatState(const AmpState& state);
// Reads a state file's text into `state` (whose setup slots are already
// sized by the model); false with a message naming the line on bad input.
bool parseState(const std::string& text, AmpState* state, std::string* error);

} // namespace ampsim
