// Files of other programs as a user may pick them in the configurator's file
// chooser: each holds lines of the form "key=value" or "[group]", none of
// them an entry of a configuration.  Built byte for byte as those programs
// write them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace foreign_files {

inline void appendBigEndian(std::string& to, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to += static_cast<char>((value >> shift) & 0xFF);
}

// CRC-32 as PNG chunks carry it (the ISO-HDLC polynomial, reflected).
inline uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// One chunk: length, type, data and the CRC over type and data.
inline std::string pngChunk(const char* type, const std::string& data)
{
    std::string chunk;
    appendBigEndian(chunk, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    chunk += body;
    appendBigEndian(chunk, crc32(body));
    return chunk;
}

// A zlib stream holding `data` in stored deflate blocks.
inline std::string zlibStored(const std::string& data)
{
    std::string out("\x78\x01", 2);
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(data.size() - pos, 65535);
        const bool last = pos + n == data.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out += data.substr(pos, n);
        pos += n;
    } while (pos < data.size());
    uint32_t a = 1, b = 0;
    for (const char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(out, (b << 16) | a);
    return out;
}

// A photo of the stage as a camera application saves it: a 48 x 32 RGB
// picture with the XMP metadata packet that most programs write (an iTXt
// chunk "XML:com.adobe.xmp"), a physical size and its pixels.
inline std::string pngWithXmp()
{
    std::string header;
    appendBigEndian(header, 48);
    appendBigEndian(header, 32);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace

    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0.0\">\n"
        "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "      <rdf:Description rdf:about=\"\"\n"
        "            xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "            xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
        "            xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">\n"
        "         <xmp:CreatorTool>Stage Camera 4.2</xmp:CreatorTool>\n"
        "         <xmp:CreateDate>2026-03-14T19:02:11+01:00</xmp:CreateDate>\n"
        "         <tiff:Orientation>1</tiff:Orientation>\n"
        "         <exif:PixelXDimension>48</exif:PixelXDimension>\n"
        "      </rdf:Description>\n"
        "      <rdf:Description rdf:about=\"\"\n"
        "            xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
        "            xmp:CreatorTool=\"Stage Camera 4.2\"\n"
        "            xmp:Rating=\"3\"\n"
        "            tiff:Model=\"Front of house\"/>\n"
        "   </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        + std::string(20, ' ') + "\n"
        "<?xpacket end=\"w\"?>";
    // Keyword, no compression, no language, no translated keyword.
    const std::string itxt = std::string("XML:com.adobe.xmp", 17) + std::string(5, '\0') + xmp;

    std::string phys;
    appendBigEndian(phys, 2835); // 72 dots per inch, in metres
    appendBigEndian(phys, 2835);
    phys += '\x01';

    // Rows of a gradient, each with filter type 0.
    std::string pixels;
    for (int y = 0; y < 32; ++y) {
        pixels += '\0';
        for (int x = 0; x < 48; ++x) {
            pixels += static_cast<char>(x * 5);
            pixels += static_cast<char>(y * 8);
            pixels += static_cast<char>(0x80);
        }
    }

    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("iTXt", itxt)
         + pngChunk("pHYs", phys) + pngChunk("IDAT", zlibStored(pixels)) + pngChunk("IEND", std::string());
}

// UTF-16 LE with its byte-order mark, as the registry editor exports.
inline std::string utf16le(const std::string& ascii)
{
    std::string out("\xFF\xFE", 2);
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

struct File
{
    const char* what;
    const char* name;
    std::string bytes;
};

// The table of files that are no configuration although their lines have
// the form of entries or groups.
inline std::vector<File> all()
{
    const std::string regExport =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sonorix\\Mixdesk]\r\n"
        "\"WindowState\"=dword:00000002\r\n"
        "\"LastSession\"=\"C:\\\\Users\\\\Anna\\\\Documents\\\\tour.mix\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sonorix\\Mixdesk\\Ports]\r\n"
        "\"port\"=\"COM3\"\r\n"
        "\r\n";
    return {
        {"a PNG photo with its XMP metadata", "stage.png", pngWithXmp()},
        {"an SVG drawing", "plan.svg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<!-- Stage plan, drawn for the spring tour -->\n"
         "<svg\n"
         "   width=\"10\"\n"
         "   height=\"10\"\n"
         "   viewBox=\"0 0 10 10\"\n"
         "   version=\"1.1\"\n"
         "   xmlns=\"http://www.w3.org/2000/svg\"\n"
         "   xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
         "  <title>Stage plan</title>\n"
         "  <rect x=\"1\" y=\"1\" width=\"8\" height=\"8\" fill=\"#336699\"/>\n"
         "  <text x=\"2\" y=\"6\" font-size=\"2\">FOH</text>\n"
         "</svg>\n"},
        {"an HTML page", "dates.html",
         "<!DOCTYPE html>\r\n"
         "<html lang=\"en\">\r\n"
         "<head>\r\n"
         "<meta charset=\"utf-8\">\r\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
         "<title>Tour dates</title>\r\n"
         "</head>\r\n"
         "<body>\r\n"
         "<p><a href=\"dates?year=2026&amp;city=Bern\">Dates</a></p>\r\n"
         "</body>\r\n"
         "</html>\r\n"},
        {"an XML file of presets", "presets.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<presets version=\"2\">\r\n"
         "  <preset name=\"Hall A\" delay=\"12.5\" muted=\"false\"/>\r\n"
         "  <preset\r\n"
         "    name=\"Open air\"\r\n"
         "    venue=\"Arena\"/>\r\n"
         "</presets>\r\n"},
        {"another program's INI file", "mixdesk.ini",
         "[General]\r\n"
         "WindowState=2\r\n"
         "Recent=C:\\Users\\Anna\\Documents\\tour.mix\r\n"
         "\r\n"
         "[Window]\r\n"
         "Left=120\r\n"
         "Top=80\r\n"},
        {"an INI file whose groups are named like ours", "desk-channels.ini",
         "; channel names of the mixing desk\r\n"
         "[channel0]\r\n"
         "Name=Main left\r\n"
         "Gain=-3.5\r\n"
         "[channel1]\r\n"
         "Name=Main right\r\n"
         "[dspsetup0]\r\n"
         "Preset=Speech\r\n"},
        {"an INI file with our keys in groups we do not read", "devices.ini",
         "[Amplifier]\r\n"
         "model=V0151\r\n"
         "port=COM4\r\n"
         "[channel4]\r\n"
         "delayXLR=2.5\r\n"
         "[dspsetup7]\r\n"
         "filename=C:\\setups\\hall.qds\r\n"},
        {"a registry export", "mixdesk.reg", utf16le(regExport)},
        {"a registry export in the old text form", "mixdesk-old.reg",
         "REGEDIT4\r\n\r\n" + regExport.substr(regExport.find("[HKEY"))},
    };
}

} // namespace foreign_files
