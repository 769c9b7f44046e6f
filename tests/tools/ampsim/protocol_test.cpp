// The amplifier's answers, byte for byte, by firmware version, and the
// upload of a setup part with its checksum trailer.
#include "amplifier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ampsim;

namespace {

// The acknowledge byte that firmware 250 and later add to each answer.
const std::string ACK = "\x06";

// Default options except firmware and model; the model is V0151 unless one is given.
AmpOptions withFirmware(int firmware, const std::string& model = "V0151")
{
    AmpOptions o;
    o.firmware = firmware;
    o.model = model;
    return o;
}

// The Ascii85 form of a setup part as the configurator sends it from firmware 300 on.
std::string encodeMAscii85(bool upper, std::vector<uint8_t> bytes)
{
    // Pads with zero bytes to whole four-byte groups; the first character marks the part, Y for
    // upper and y for lower.
    while (bytes.size() % 4)
        bytes.push_back(0);
    std::string out(1, upper ? 'Y' : 'y');
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // Each group, read big-endian, becomes one 32-bit value.
        const uint32_t v = (uint32_t(bytes[i]) << 24) | (uint32_t(bytes[i + 1]) << 16) | (uint32_t(bytes[i + 2]) << 8) | bytes[i + 3];
        // Five values have one-character forms: 0 is z, and 1, 0x100, 0x10000 and 0x1000000 are {,
        // |, } and ~.
        if (v == 0) out += 'z';
        else if (v == 1) out += '{';
        else if (v == 0x100) out += '|';
        else if (v == 0x10000) out += '}';
        else if (v == 0x1000000) out += '~';
        else {
            // Any other value becomes five base-85 digits, most significant first, each offset by
            // 33; for example 85 has digits 0,0,0,1,0, written !!!"!.
            uint32_t d = 85 * 85 * 85 * 85;
            for (int k = 4; k >= 0; --k, d /= 85)
                out += char(33 + (v / d) % 85);
        }
    }
    return out;
}

// The checksum trailer: four lower-case hexadecimal digits and CR.
std::string trailerOf(uint16_t crc)
{
    char text[8];
    // Always four digits and CR: 0x00af gives "00af\r".
    std::snprintf(text, sizeof text, "%04x\r", crc);
    return text;
}

} // namespace

TEST(AmpsimProtocol, AnswersByFirmwareVersion)
{
    struct Case { int firmware; const char* model; std::string sent; std::string answer; };
    // From firmware 250 on, every answer ends with ACK. dldsetup is refused by V0100. getnsu is
    // unknown at 240 and reports 5, 10 or 300 setups by model. A 300-character line is answered
    // without its echo.
    const Case kCases[] = {
        {240, "V0151", "HH\r", "HH\rWrong command !\r"},
        {250, "V0151", "HH\r", "HH\rWrong command !\r" + ACK},
        {310, "V0151", "HH\r", "HH\rWrong command !\r" + ACK},
        {240, "V0151", "status\r", "status\rPanel communication: OK\rActive DSP setup: None\r"},
        {310, "V0151", "status\r", "status\rPanel communication: OK\rActive DSP setup: None\r" + ACK},
        {240, "V0151", "version\r", "version\rFWV0240\r"},
        {310, "V0151", "version\r", "version\rFWV0310\r" + ACK},
        {240, "V0150", "dldsetup6\r", "dldsetup6\rUpdate controller setup no: 006 ? "},
        {240, "V0100", "dldsetup6\r", "dldsetup6\rWrong command !\r"},
        {240, "V0151", "getnsu\r", "getnsu\rWrong command !\r"},
        {250, "V0100", "getnsu\r", "getnsu\r5\r" + ACK},
        {250, "V0150", "getnsu\r", "getnsu\r10\r" + ACK},
        {310, "V0151", "getnsu\r", "getnsu\r300\r" + ACK},
        {250, "V0151", "nm\r", "nm\rVanto 1\r" + ACK},
        {250, "V0151", "nm=Hall\r", "nm=Hall\r" + ACK},
        {250, "V0151", "getname001\r", "getname001\r\r" + ACK},
        {250, "V0151", "getnamea\r", "getnamea\rWrong command !\r" + ACK},
        {250, "V0151", "pwr?\r", "pwr?\rWrong command !\r" + ACK},
        {310, "V0151", "pwr?\r", "pwr?\rn\r" + ACK},
        {310, "V0151", "pwryy\r", "pwryy\r" + ACK},
        {240, "V0151", "delayo201234\r", "delayo201234\r"},
        {310, "V0151", "delayi100000\r", "delayi100000\r" + ACK},
        {310, "V0151", "delayo132752\r", "delayo132752\rWrong command !\r" + ACK},
        {310, "V0151", "delayt252\r", "delayt252\r" + ACK},
        {310, "V0151", "delayres\r", "delayres\r" + ACK},
        {310, "V0151", "mu3y\r", "mu3y\r" + ACK},
        {310, "V0151", "mu3?\r", "mu3?\rn\r" + ACK},
        {310, "V0151", "dspon001\r", "dspon001\r" + ACK},
        {310, "V0151", "dspon301\r", "dspon301\rWrong command !\r" + ACK},
        {310, "V0151", "dspoff\r", "dspoff\r" + ACK},
        {310, "V0151", "setname005=\r", "setname005=\r" + ACK},
        {310, "V0151", "dldsetup001\r", "dldsetup001\rUpdate controller setup no: 001 ? " + ACK},
        // The reset sequence: "n" is unknown outside a question, the end byte
        // and empty lines get nothing.
        {240, "V0151", "n\r\x03\r\r\r\r\r\r\r", "n\rWrong command !\r"},
        {310, "V0151", "\xff\xfe\r", "\xff\xfe\rWrong command !\r" + ACK},
        {310, "V0151", std::string(300, 'a') + "\r", "Wrong command !\r" + ACK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.firmware) + " " + c.model + " " + c.sent);
        // A new amplifier for each case, so earlier commands cannot change an answer.
        Amplifier amp(withFirmware(c.firmware, c.model));
        EXPECT_EQ(amp.receive(c.sent), c.answer);
    }
}

TEST(AmpsimProtocol, SetCommandsChangeWhatReadCommandsReport)
{
    Amplifier amp(withFirmware(310));
    // Set commands in one batch. delayi201234 sets input 2 to 01234, one channel digit and then a
    // five-digit value. Output 4 is set twice, and the later value, 42, is the one reported.
    amp.receive("dspon003\rdelayi201234\rdelayo465535\rdelayo400042\rdelayt250\rmu1y\rpwryy\rnm=Bühne\rsetname002=Hall\r");
    EXPECT_EQ(amp.receive("status\r"), "status\rPanel communication: OK\rActive DSP setup: 003\r" + ACK);
    EXPECT_EQ(amp.receive("delay\r"),
              "delay\rDelay IN1 = 00000\rDelay OUT1 = 00000\rDelay IN2 = 01234\rDelay OUT2 = 00000\r"
              "Delay IN3 = 00000\rDelay OUT3 = 00000\rDelay IN4 = 00000\rDelay OUT4 = 00042\rdelayt250\r" + ACK);
    EXPECT_EQ(amp.receive("nm\r"), "nm\rBühne\r" + ACK);
    EXPECT_EQ(amp.receive("getname002\r"), "getname002\rHall\r" + ACK);
    EXPECT_EQ(amp.receive("mu1?\rpwr?\r"), "mu1?\ry\r" + ACK + "pwr?\ry\r" + ACK);
    // takeChanged reports the changes once and clears the flag, so the second call returns false.
    EXPECT_TRUE(amp.takeChanged());
    EXPECT_FALSE(amp.takeChanged());

    const std::string names = amp.receive("getnamea\r");
    EXPECT_EQ(names.substr(0, 35), "getnamea\r\t0000\t0000\rHall\t0000\t0000\r");
    // Worked example: "getnamea\r" is 9 bytes; each of the 300 setups gives name, two tab-led
    // four-digit checksums and CR, 11 bytes with an empty name. Setup 2's "Hall" adds 4, and the
    // closing ACK adds 1.
    EXPECT_EQ(names.size(), 9 + 300 * 11 + 4 + 1u);
    EXPECT_EQ(names.back(), '\x06');
}

TEST(AmpsimProtocol, AnswersArriveWhateverTheChunking)
{
    Amplifier whole(withFirmware(310)), bytewise(withFirmware(310));
    const std::string script = "status\rHH\rdldsetup002\rn\r";
    std::string answered;
    // One byte at a time: the amplifier keeps an unfinished line until its CR, so the joined
    // answers must equal the answer to the whole script.
    for (char c : script)
        answered += bytewise.receive(std::string(1, c));
    EXPECT_EQ(answered, whole.receive(script));
    // dldsetup002 asks a question, so this "n" declines it and is acknowledged, unlike an "n"
    // outside a question, which is an unknown command.
    EXPECT_NE(answered.find("n\r\x06"), std::string::npos); // the declined question
}

TEST(AmpsimProtocol, FaultSwitchesChangeTheAnswers)
{
    AmpOptions noAck = withFirmware(310);
    noAck.noAck = true;
    // noAck drops the ACK and keeps the echo.
    EXPECT_EQ(Amplifier(noAck).receive("mu1y\r"), "mu1y\r");

    AmpOptions wrongEcho = withFirmware(310);
    wrongEcho.wrongEchoPrefix = "mu";
    Amplifier amp(wrongEcho);
    // Only commands that start with the prefix get the wrong echo; dspoff is answered normally.
    EXPECT_EQ(amp.receive("mu1y\r"), "mu1y?\r" + ACK);
    EXPECT_EQ(amp.receive("dspoff\r"), "dspoff\r" + ACK);

    AmpOptions modem = withFirmware(310);
    modem.modem = true;
    Amplifier m(modem);
    // The modem fault changes only status; HH still gets the amplifier's answer.
    EXPECT_EQ(m.receive("status\r"), "status\r\r\nERROR\r\n");
    EXPECT_EQ(m.receive("HH\r"), "HH\rWrong command !\r" + ACK);
}

// One part of a setup, sent as the upload sends it: handshake, the part,
// the end byte and (from 250 on) the trailer.
struct Upload
{
    int firmware;
    std::string text;   // the part's text as the container holds it
    // When true, the trailer carries the checksum with its lowest bit flipped.
    bool corruptTrailer;
};

TEST(AmpsimProtocol, UploadChecksTheTrailer)
{
    const std::string upperText = "0X12,0X34,0XAB,0XCD,0XEF\r\n";
    const std::vector<uint8_t> upperBytes = {0x12, 0x34, 0xAB, 0xCD, 0xEF};
    const uint16_t crc = crc16(upperBytes);
    ASSERT_EQ(crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xBB3D); // CRC-16/ARC check value

    const Upload kCases[] = {{240, upperText, false}, {250, upperText, false}, {250, upperText, true},
                             {310, upperText, false}, {310, upperText, true}};
    for (const Upload& u : kCases) {
        SCOPED_TRACE(std::to_string(u.firmware) + (u.corruptTrailer ? " wrong trailer" : " right trailer"));
        Amplifier amp(withFirmware(u.firmware));
        // Firmware 240 acknowledges nothing, so ack is empty there.
        const std::string ack = u.firmware >= 250 ? ACK : "";
        ASSERT_EQ(amp.receive("dldsetup004\r"), "dldsetup004\rUpdate controller setup no: 004 ? " + ack);
        ASSERT_EQ(amp.receive("y\r"), "y\rPlease start sending of setup (2 files = data + prog) !\r" + ack);
        // From 300 on the part goes as Ascii85, where Y marks the upper part; before that it goes
        // as the container's text, where 0X marks it.
        std::string part = u.firmware >= 300 ? encodeMAscii85(true, upperBytes) : u.text;
        // Nothing is answered while a part comes in, not even with an acknowledge.
        EXPECT_EQ(amp.receive(part), ""); // silent while a part comes in
        const std::string trailer = trailerOf(u.corruptTrailer ? crc ^ 1 : crc);
        // The end byte, then the trailer from 250 on; at 240 the end byte alone closes the part
        // and no checksum is compared.
        const std::string end = std::string(1, kEndOfText) + (u.firmware >= 250 ? trailer : "");
        const std::string answer = amp.receive(end);
        // Setups are numbered from 1 in commands and from 0 in setups, so dldsetup004 fills
        // setups[3].
        const SetupSlot& slot = amp.state().setups[3];
        if (u.corruptTrailer) {
            EXPECT_EQ(answer, "Wrong checksum !\r" + ack);
            // A refused part leaves the slot's checksum at 0.
            EXPECT_EQ(slot.crcUpper, 0);
        } else {
            EXPECT_EQ(answer, ack);
            EXPECT_EQ(slot.crcUpper, crc);
            EXPECT_EQ(slot.crcLower, 0);
        }
        // Back to commands either way.
        EXPECT_EQ(amp.receive("HH\r"), "HH\rWrong command !\r" + ack);
    }
}

TEST(AmpsimProtocol, RefusesAPartThatIsNotAscii85FromFirmware300)
{
    Amplifier amp(withFirmware(310));
    amp.receive("dldsetup001\ry\r");
    // "0x12," lacks the y or Y that starts an Ascii85 part, so firmware 310 refuses it even with
    // the trailer 0000.
    EXPECT_EQ(amp.receive("0x12,\x03" "0000\r"), "Wrong checksum !\r" + ACK);
    EXPECT_EQ(amp.state().setups[0].crcLower, 0);
}

TEST(AmpsimProtocol, LowerPartTakesItsRoleFromItsLastToken)
{
    Amplifier amp(withFirmware(240));
    // The first token is 0X but the last is 0x, and the last one decides that this is a lower
    // part.
    amp.receive("dldsetup001\ry\r0X01,0x02,0x03 ");
    // At 240 the end byte alone ends the part, and no answer follows.
    EXPECT_EQ(amp.receive("\x03"), "");
    EXPECT_EQ(amp.state().setups[0].crcLower, crc16({1, 2, 3}));
    EXPECT_EQ(amp.state().setups[0].crcUpper, 0);
}

TEST(AmpsimState, RoundTripsThroughItsFile)
{
    Amplifier amp(withFirmware(310, "V0150"));
    amp.receive("dspon010\rdelayi401234\rmu2y\rpwryy\rdelayt252\rnm=Stage left\rsetname010=Bass\r");
    const std::string text = formatState(amp.state());

    AmpState back;
    // Ten slots, as many as getnsu reports for model V0150.
    back.setups.resize(10);
    std::string error;
    ASSERT_TRUE(parseState(text, &back, &error)) << error;
    // Format, parse and format again must give the same text.
    EXPECT_EQ(formatState(back), text);
    // Numbers count from 1 in commands and from 0 in the state: dspon010 becomes activeSetup 9,
    // delayi4 becomes delayIn[3] and mu2 becomes muted[1].
    EXPECT_EQ(back.activeSetup, 9);
    EXPECT_EQ(back.delayIn[3], 1234);
    EXPECT_TRUE(back.muted[1]);
    EXPECT_EQ(back.temperatureByte, 252);
    EXPECT_EQ(back.name, "Stage left");
    EXPECT_EQ(back.setups[9].name, "Bass");
}

TEST(AmpsimState, BadLinesAreNamedAndChangeNothing)
{
    // Each line breaks one rule: an active setup past ten slots, a fifth channel, an out-of-range
    // delay, a temperature above one byte, an unaccepted power value, setup 0, an unknown key; the
    // 5000-character name is too long.
    const char* kBad[] = {"active 11", "channel 5 in 0 out 0 mute n", "channel 1 in 40000 out 0 mute n",
                          "temperature 256", "power maybe", "setup 0 0000 0000 x", "colour blue"};
    std::vector<std::string> lines(std::begin(kBad), std::end(kBad));
    lines.push_back("name " + std::string(5000, 'n'));
    for (const std::string& line : lines) {
        // Only the start of each line is traced, so the long name does not flood the output.
        SCOPED_TRACE(line.substr(0, 40));
        AmpState s;
        s.setups.resize(10);
        std::string error;
        EXPECT_FALSE(parseState("name Kept\n" + line + "\n", &s, &error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        // "Vanto 1" is the default name, so not even the valid first line was applied.
        EXPECT_EQ(s.name, "Vanto 1");
    }
}
