// Throughput of the serial port: a 100 kB setup part sent at 57600 baud to
// the amplifier simulator, which paces the line at its real rate. Prints the
// achieved rate as a fraction of the line rate (5760 bytes a second), from
// the first byte written to the amplifier's ACK after the checksum trailer.
#include "ampsim_fixture.h"
#include "serial_line.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

uint16_t crc16(const std::vector<unsigned char>& bytes)
{
    uint16_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

bool sendAll(wxSerialPort& port, const std::string& text)
{
    return port.Write(text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
}

} // namespace

int main()
{
    AmpSimFixture sim("--firmware 250 --line-rate");
    if (!sim.running()) {
        std::fprintf(stderr, "serial_benchmark: %s\n", sim.error().c_str());
        return 1;
    }
    wxSerialPort port;
    wxSerialPortSettings line = amplifierLine();
    if (port.OpenDevice(sim.device().c_str(), &line) != 0) {
        std::fprintf(stderr, "serial_benchmark: cannot open %s\n", sim.device().c_str());
        return 1;
    }

    // 20000 tokens of 5 bytes: 100000 bytes of part text.
    std::string part;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 20000; ++i) {
        char token[8];
        std::snprintf(token, sizeof token, "0x%02x,", i & 0xFF);
        part += token;
        bytes.push_back(static_cast<unsigned char>(i & 0xFF));
    }
    char trailer[8];
    std::snprintf(trailer, sizeof trailer, "%04x\r", crc16(bytes));

    const std::string question = "dldsetup001\rUpdate controller setup no: 001 ? \x06";
    const std::string go = "y\rPlease start sending of setup (2 files = data + prog) !\r\x06";
    if (!sendAll(port, "dldsetup001\r") || collect(port, question.size(), 5000) != question
        || !sendAll(port, "y\r") || collect(port, go.size(), 5000) != go) {
        std::fprintf(stderr, "serial_benchmark: the upload handshake failed\n");
        return 1;
    }

    const ULONGLONG start = GetTickCount64();
    for (size_t sent = 0; sent < part.size(); sent += 4096) {
        if (!sendAll(port, part.substr(sent, 4096))) {
            std::fprintf(stderr, "serial_benchmark: short write at %zu\n", sent);
            return 1;
        }
    }
    if (!sendAll(port, std::string("\x03") + trailer) || collect(port, 1, 30000) != "\x06") {
        std::fprintf(stderr, "serial_benchmark: no ACK after the part\n");
        return 1;
    }
    const double seconds = (GetTickCount64() - start) / 1000.0;
    const double bytesSent = static_cast<double>(part.size() + 6);
    const double fraction = bytesSent / seconds / 5760.0;
    std::printf("%.0f bytes in %.2f s: %.0f bytes/s, %.3f of the line rate at 57600 baud\n", bytesSent, seconds,
                bytesSent / seconds, fraction);
    port.CloseDevice();
    sim.stop();
    return fraction > 0.95 ? 0 : 2;
}
