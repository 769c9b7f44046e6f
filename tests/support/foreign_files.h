// Files of other programs as a user may pick them in the configurator's file
// chooser: each holds lines of the form "key=value" or "[group]", some of
// them named like entries of a configuration, yet none is one: no "model"
// entry at the root, markup, or a binary format that may hold a whole
// configuration inside (an archive, a picture).  Built byte for byte as those
// programs write them.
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

inline void appendBigEndian16(std::string& to, uint16_t value)
{
    to += static_cast<char>(value >> 8);
    to += static_cast<char>(value & 0xFF);
}

inline void appendLittleEndian(std::string& to, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A configuration as the configurator writes it for an amplifier with ten
// setups, none of them named yet.
inline std::string configuration()
{
    std::string text = "model=V0150\r\nport=COM3\r\ntemperature=21.5\r\nactivedspsetup=0\r\n"
                       "ampname=Hall left\r\nnumberOfDspSetups=10\r\n";
    for (int i = 0; i < 4; ++i)
        text += "[channel" + std::to_string(i) + "]\r\ndelayXLR=1.25\r\ndelayDAY=0\r\nmuted=0\r\n";
    for (int i = 0; i < 10; ++i)
        text += "[dspsetup" + std::to_string(i) + "]\r\nfilename=\r\n";
    return text;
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

// A PNG picture of 48 x 32 RGB pixels as a camera application saves it: its
// header, the metadata chunks given, a physical size and its pixels.
inline std::string png(const std::string& metadataChunks)
{
    std::string header;
    appendBigEndian(header, 48);
    appendBigEndian(header, 32);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace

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
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + metadataChunks
         + pngChunk("pHYs", phys) + pngChunk("IDAT", zlibStored(pixels)) + pngChunk("IEND", std::string());
}

// The XMP metadata packet that most programs write, as an iTXt chunk
// "XML:com.adobe.xmp" (no compression, no language, no translated keyword).
inline std::string xmpChunk(const std::string& descriptions)
{
    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0.0\">\n"
        "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        + descriptions +
        "   </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        + std::string(20, ' ') + "\n"
        "<?xpacket end=\"w\"?>";
    return pngChunk("iTXt", std::string("XML:com.adobe.xmp", 17) + std::string(5, '\0') + xmp);
}

// A photo of the stage as a camera application saves it, with its XMP
// metadata.
inline std::string pngWithXmp()
{
    return png(xmpChunk(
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
        "            tiff:Model=\"Front of house\"/>\n"));
}

// A thermal camera's picture of the stage: its XMP packet holds the air
// temperature as an attribute of its own namespace, one attribute a line, so
// that one line reads Temperature="21".
inline std::string pngWithTemperatureInXmp()
{
    return png(xmpChunk(
        "      <rdf:Description rdf:about=\"\"\n"
        "            xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "            xmlns=\"http://ns.thermocam.example/climate/1.0/\"\n"
        "            xmp:CreatorTool=\"ThermoCam 2.1\"\n"
        "            Temperature=\"21\"\n"
        "            Humidity=\"44\"/>\n"));
}

// A screenshot whose text comment (a tEXt chunk "Comment", as image viewers
// write it) holds a whole configuration that was pasted into it.
inline std::string pngWithConfigurationInComment()
{
    return png(pngChunk("tEXt", std::string("Comment", 7) + '\0' + configuration()));
}

// A file inside an archive.  ZIP entries carry the CRC-32 that PNG chunks do.
struct ZipEntry
{
    std::string name;
    std::string bytes;
};

// A ZIP archive with its entries stored (not compressed), as a script's zip
// module writes it on Windows: local headers, the central directory and its
// end record, 14 March 2026 19:02:10 as every entry's time.
inline std::string zipStored(const std::vector<ZipEntry>& entries)
{
    const uint16_t dosTime = (19 << 11) | (2 << 5) | (10 / 2);
    const uint16_t dosDate = ((2026 - 1980) << 9) | (3 << 5) | 14;
    std::string archive;
    std::string directory;
    for (const ZipEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint32_t crc = crc32(e.bytes);
        const uint32_t size = static_cast<uint32_t>(e.bytes.size());
        std::string common;
        appendLittleEndian(common, 20, 2);        // version needed: 2.0
        appendLittleEndian(common, 0, 2);         // flags
        appendLittleEndian(common, 0, 2);         // method: stored
        appendLittleEndian(common, dosTime, 2);
        appendLittleEndian(common, dosDate, 2);
        appendLittleEndian(common, crc, 4);
        appendLittleEndian(common, size, 4);      // compressed size
        appendLittleEndian(common, size, 4);      // uncompressed size
        appendLittleEndian(common, static_cast<uint32_t>(e.name.size()), 2);
        appendLittleEndian(common, 0, 2);         // extra field length

        appendLittleEndian(archive, 0x04034B50, 4);
        archive += common + e.name + e.bytes;

        appendLittleEndian(directory, 0x02014B50, 4);
        appendLittleEndian(directory, 20, 2);     // made by: 2.0, MS-DOS
        directory += common;
        appendLittleEndian(directory, 0, 2);      // comment length
        appendLittleEndian(directory, 0, 2);      // disk number
        appendLittleEndian(directory, 0, 2);      // internal attributes
        appendLittleEndian(directory, 0x20, 4);   // external attributes: archive
        appendLittleEndian(directory, offset, 4);
        directory += e.name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    appendLittleEndian(archive, 0x06054B50, 4);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, static_cast<uint32_t>(entries.size()), 2);
    appendLittleEndian(archive, static_cast<uint32_t>(entries.size()), 2);
    appendLittleEndian(archive, static_cast<uint32_t>(directory.size()), 4);
    appendLittleEndian(archive, directoryOffset, 4);
    appendLittleEndian(archive, 0, 2);            // comment length
    return archive;
}

// An octal field of a tar header: zero-padded digits and a NUL.
inline std::string tarOctal(uint64_t value, size_t width)
{
    std::string digits;
    for (size_t i = 0; i + 1 < width; ++i, value >>= 3)
        digits.insert(digits.begin(), static_cast<char>('0' + (value & 7)));
    return digits + '\0';
}

inline std::string tarText(const std::string& text, size_t width)
{
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return field;
}

// A tar archive as GNU tar writes it by default: a 512-byte header for each
// file (its name, mode, owner, size, time and checksum, the magic "ustar  "),
// the contents padded to 512 bytes, two empty blocks and padding up to the
// 10240-byte record.
inline std::string tarArchive(const std::vector<ZipEntry>& entries)
{
    std::string archive;
    for (const ZipEntry& e : entries) {
        std::string header = tarText(e.name, 100) + tarOctal(0644, 8) + tarOctal(1000, 8) + tarOctal(1000, 8)
                           + tarOctal(e.bytes.size(), 12) + tarOctal(1773511330, 12) + std::string(8, ' ') + '0'
                           + std::string(100, '\0') + std::string("ustar  \0", 8) + tarText("anna", 32)
                           + tarText("anna", 32) + std::string(8, '\0') + std::string(8, '\0');
        header.resize(512, '\0');
        unsigned sum = 0;
        for (const char c : header)
            sum += static_cast<unsigned char>(c);
        header.replace(148, 8, tarOctal(sum, 7) + ' ');
        archive += header + e.bytes;
        archive.resize((archive.size() + 511) / 512 * 512, '\0');
    }
    archive.resize(archive.size() + 1024, '\0');
    archive.resize((archive.size() + 10239) / 10240 * 10240, '\0');
    return archive;
}

// A JPEG segment: marker, length (counting itself) and data.
inline std::string jpegSegment(unsigned char marker, const std::string& data)
{
    std::string segment("\xFF", 1);
    segment += static_cast<char>(marker);
    appendBigEndian16(segment, static_cast<uint16_t>(data.size() + 2));
    return segment + data;
}

// A photo as a phone saves it: Exif metadata (camera make and model, the
// orientation, the time), and a comment (COM segment) that an image viewer
// wrote into it, here a configuration pasted from the clipboard.  The picture
// itself is one 8 x 8 grey block: baseline, one component, one-code Huffman
// tables, a scan of two bits.
inline std::string jpegWithExif(const std::string& comment)
{
    struct Tag { uint16_t tag; uint16_t type; std::string value; };
    const Tag tags[] = {
        {0x010F, 2, std::string("Stage Phone\0", 12)},        // Make
        {0x0110, 2, std::string("SP-7\0", 5)},                 // Model
        {0x0112, 3, std::string("\x01\x00", 2)},               // Orientation
        {0x0132, 2, std::string("2026:03:14 19:02:11\0", 20)}, // DateTime
    };
    std::string ifd;
    std::string values;
    const uint32_t valuesOffset = 8 + 2 + 12 * 4 + 4;
    appendLittleEndian(ifd, 4, 2);
    for (const Tag& t : tags) {
        appendLittleEndian(ifd, t.tag, 2);
        appendLittleEndian(ifd, t.type, 2);
        appendLittleEndian(ifd, static_cast<uint32_t>(t.type == 3 ? 1 : t.value.size()), 4);
        if (t.value.size() <= 4) {
            std::string inline4 = t.value;
            inline4.resize(4, '\0');
            ifd += inline4;
        } else {
            appendLittleEndian(ifd, valuesOffset + static_cast<uint32_t>(values.size()), 4);
            values += t.value;
        }
    }
    appendLittleEndian(ifd, 0, 4); // no next IFD
    const std::string exif = std::string("Exif\0\0II*\0\x08\0\0\0", 14) + ifd + values;

    std::string frame("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9); // 8 bits, 8 x 8, one component
    std::string oneCode(1, '\x01');
    oneCode += std::string(15, '\0');
    oneCode += '\0';
    return std::string("\xFF\xD8", 2) + jpegSegment(0xE1, exif) + jpegSegment(0xFE, comment)
         + jpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) + jpegSegment(0xC0, frame)
         + jpegSegment(0xC4, std::string(1, '\x00') + oneCode) + jpegSegment(0xC4, std::string(1, '\x10') + oneCode)
         + jpegSegment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + std::string("\x3F\xFF\xD9", 3);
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
    // Docker's env file: LF line ends, comments, one variable a line.
    const std::string dockerEnv =
        "# Stage monitor service\n"
        "PORT=3000\n"
        "NODE_ENV=production\n"
        "DATABASE_URL=postgres://stage:secret@db:5432/stage\n"
        "LOG_LEVEL=info\n";
    // A note as Notepad saves it: UTF-8 without a byte-order mark, CR LF.
    const std::string note =
        "Rehearsal 14 March\r\n"
        "\r\n"
        "Hall was cold in the morning.\r\n"
        "Temperature = 21\r\n"
        "Delay towers: check again after lunch.\r\n";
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
        {"a Docker environment file", "stage-monitor.env", dockerEnv},
        {"a text note", "rehearsal.txt", note},
        {"a ZIP archive holding the note and a configuration, stored", "handover.zip",
         zipStored({{"rehearsal.txt", note}, {"hall.qcf", configuration()}})},
        {"a tar archive holding a configuration", "hall.tar", tarArchive({{"hall.qcf", configuration()}})},
        {"a word-processor document holding a configuration", "handover.docx",
         zipStored({{"[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types xmlns=\"http://schemas.openxmlformats."
                     "org/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-"
                     "package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Default "
                     "Extension=\"qcf\" ContentType=\"application/octet-stream\"/><Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                    {"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"http://schemas."
                     "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                     "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                     "</Relationships>"},
                    {"word/document.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"http://schemas."
                     "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Handover: the hall "
                     "configuration is attached.</w:t></w:r></w:p></w:body></w:document>"},
                    {"word/embeddings/hall.qcf", configuration()}})},
        {"a photo with Exif data and a configuration in its comment", "rack.jpg", jpegWithExif(configuration())},
        {"a PNG photo whose XMP holds Temperature=\"21\"", "thermal.png", pngWithTemperatureInXmp()},
        {"a PNG screenshot with a configuration in its text comment", "screenshot.png",
         pngWithConfigurationInComment()},
        {"an HTML page saved by a browser, a comment first", "manual.htm",
         "<!-- saved from url=(0014)about:internet -->\r\n"
         "<html>\r\n"
         "<head>\r\n"
         "<title>Amplifier manual</title>\r\n"
         "</head>\r\n"
         "<body\r\n"
         "  model=\"V0150\">\r\n"
         "</body>\r\n"
         "</html>\r\n"},
    };
}

} // namespace foreign_files
