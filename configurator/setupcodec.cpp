#include "setupcodec.h"

#include <array>

namespace {

bool isHexDigit(wxChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(wxChar c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isSeparator(wxChar c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }

// Calls onToken(value, capitalX) for every byte token of `text`, in text order.
// A token needs its separator behind it, so one at the very end of the text
// without a separator is not taken; it needs nothing in front of it, so in
// "00x12," the token starts at the second character.
template <typename OnToken>
void scanTokens(const wxString& text, OnToken onToken)
{
    const wxChar* const s = text.wc_str();
    const size_t length = text.length();
    size_t i = 0;
    while (i + 5 <= length) {
        if (s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && isHexDigit(s[i + 2]) && isHexDigit(s[i + 3])
            && isSeparator(s[i + 4])) {
            onToken(static_cast<unsigned char>(hexValue(s[i + 2]) << 4 | hexValue(s[i + 3])), s[i + 1] == 'X');
            i += 5;
        } else {
            ++i;
        }
    }
}

// The standard table of CRC-16/ARC, one entry per byte value.
constexpr std::array<unsigned short, 256> makeCrcTable()
{
    std::array<unsigned short, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned r = n;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xA001 : r >> 1;
        table[n] = static_cast<unsigned short>(r);
    }
    return table;
}
constexpr std::array<unsigned short, 256> kCrcTable = makeCrcTable();

} // namespace

unsigned short calculateCRC(const wxString& text, bool& upper)
{
    unsigned short crc = 0;
    upper = false;
    scanTokens(text, [&](unsigned char b, bool capital) {
        crc = static_cast<unsigned short>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF]);
        upper = capital;
    });
    return crc;
}

bool parseContents(const wxString& text, bool& upper, unsigned char*& bytes, unsigned int& length)
{
    // Every token takes five characters, so the text's length bounds the byte
    // count; the four spare bytes hold the padding.
    bytes = new unsigned char[text.length() + 4];
    length = 0;
    upper = false;
    scanTokens(text, [&](unsigned char b, bool capital) {
        bytes[length++] = b;
        if (capital)
            upper = true;
    });
    while (length % 4 != 0)
        bytes[length++] = 0;
    return true;
}

wxString convertMAscii85(bool upper, const unsigned char* bytes, unsigned int length)
{
    wxString out;
    out.reserve(1 + (length / 4) * 5);
    out += upper ? 'Y' : 'y';
    for (unsigned int i = 0; i + 4 <= length; i += 4) {
        const unsigned long v = static_cast<unsigned long>(bytes[i]) << 24 | static_cast<unsigned long>(bytes[i + 1]) << 16
                                | static_cast<unsigned long>(bytes[i + 2]) << 8 | bytes[i + 3];
        switch (v) {
        case 0x00000000: out += 'z'; break;
        case 0x00000001: out += '{'; break;
        case 0x00000100: out += '|'; break;
        case 0x00010000: out += '}'; break;
        case 0x01000000: out += '~'; break;
        default: {
            wxChar group[5];
            unsigned long rest = v;
            for (int k = 4; k >= 0; --k) {
                group[k] = static_cast<wxChar>(33 + rest % 85);
                rest /= 85;
            }
            out.append(group, 5);
        }
        }
    }
    return out;
}
