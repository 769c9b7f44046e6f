// The codec of setup parts: byte tokens, CRC-16 and MAscii85.
#include "setupcodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Parsed
{
    std::vector<unsigned char> bytes; // padded, as parseContents gives them
    bool upper;
};

Parsed parse(const wxString& text)
{
    unsigned char* raw = nullptr;
    unsigned int length = 0;
    Parsed p{{}, false};
    EXPECT_TRUE(parseContents(text, p.upper, raw, length));
    std::unique_ptr<unsigned char[]> owned(raw);
    p.bytes.assign(raw, raw + length);
    return p;
}

std::vector<unsigned char> padded(std::vector<unsigned char> bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// CRC-16/ARC bit by bit, as a reference for the table-driven one.
unsigned short referenceCrc(const std::vector<unsigned char>& bytes)
{
    unsigned crc = 0;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<unsigned short>(crc);
}

std::vector<int> codes(const wxString& text)
{
    std::vector<int> out;
    for (const wxUniChar c : text)
        out.push_back(static_cast<int>(c.GetValue()));
    return out;
}

// Decodes MAscii85 back into bytes, written here from the format's rules
// alone, so that encoding and decoding disagree when either is wrong.
std::vector<unsigned char> decodeMAscii85(const wxString& text)
{
    std::vector<unsigned char> out;
    size_t i = 1; // after the mark
    while (i < text.length()) {
        unsigned long v = 0;
        switch (static_cast<int>(text[i].GetValue())) {
        case 'z': v = 0; ++i; break;
        case '{': v = 1; ++i; break;
        case '|': v = 0x100; ++i; break;
        case '}': v = 0x10000; ++i; break;
        case '~': v = 0x1000000; ++i; break;
        default:
            for (int k = 0; k < 5; ++k)
                v = v * 85 + (static_cast<unsigned long>(text[i + k].GetValue()) - 33);
            i += 5;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(v >> shift));
    }
    return out;
}

TEST(Crc16, CheckValueAndRoleOfTheLastToken)
{
    struct Case
    {
        const char* text;
        unsigned short crc;
        bool upper;
    };
    const Case cases[] = {
        // CRC-16/ARC check value: the bytes of "123456789".
        {"0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,", 0xBB3D, false},
        {"0X31,0X32,0X33,0X34,0X35,0X36,0X37,0X38,0X39\r", 0xBB3D, true},
        // The role comes from the last token only.
        {"0X31,0X32,0X33,0X34,0X35,0X36,0X37,0X38,0x39\n", 0xBB3D, false},
        {"0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0X39 ", 0xBB3D, true},
        // No token: CRC 0 and the lower role.
        {"", 0, false},
        {"; only a comment, 0X1", 0, false},
        {"0x01,", 0xC0C1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool upper = !c.upper;
        EXPECT_EQ(calculateCRC(c.text, upper), c.crc);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST(TokenScan, TakesOnlyWholeTokensWithTheirSeparator)
{
    struct Case
    {
        const char* text;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"0x1g,", {}},                              // g is no hexadecimal digit
        {"00x12,", {0x12}},                         // the token starts at the second character
        {"0x12", {}},                               // at the very end, without a separator
        {"0x12,0x34", {0x12}},                      // the last one lacks its separator
        {"0x12 0x34\r0x56\n0x78,", {0x12, 0x34, 0x56, 0x78}}, // every separator
        {"0x12;0x34\t0x56,", {0x56}},               // ';' and tab separate nothing
        {"0xaB,0XfF,0x00,", {0xAB, 0xFF, 0x00}},    // digits in either case
        {"xx0x0x41,,", {0x41}},                     // a broken token does not hide the next
        {"; bytes: 0x7f,\r\n", {0x7F}},             // other text is ignored
        {"0y12,0 12,0x 12,", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.bytes, padded(c.bytes));
        // The CRC runs over the same tokens.
        bool upper;
        EXPECT_EQ(calculateCRC(c.text, upper), referenceCrc(c.bytes));
    }
}

TEST(TokenScan, CharactersAboveAsciiAreNeverPartOfAToken)
{
    // A member byte above 0x7F is one character of the text (U+0080 to U+00FF).
    const wxString text = wxString::FromUTF8("0x\xC3\xA9" "1,0x12,\xC3\xBF" "0x34,");
    EXPECT_EQ(parse(text).bytes, padded({0x12, 0x34}));
}

TEST(ParseContents, PadsToWholeGroupsOfFour)
{
    struct Case
    {
        const char* text;
        size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"0x01,", 4},
        {"0x01,0x02,0x03,0x04,", 4},
        {"0x01,0x02,0x03,0x04,0x05,", 8},
        {"0x01,0x02,0x03,0x04,0x05,0x06,0x07,", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text);
        ASSERT_EQ(p.bytes.size(), c.length);
        for (size_t i = wxString(c.text).length() / 5; i < p.bytes.size(); ++i)
            EXPECT_EQ(p.bytes[i], 0) << "padding byte " << i;
    }
}

TEST(ParseContents, UpperOnceAnyTokenHasACapitalX)
{
    // Unlike the CRC's role, which follows the last token.
    EXPECT_TRUE(parse("0X01,0x02,").upper);
    EXPECT_TRUE(parse("0x01,0X02,").upper);
    EXPECT_FALSE(parse("0x01,0x02,").upper);
    EXPECT_FALSE(parse("0X01").upper); // no token at all
}

TEST(MAscii85, ExamplesOfTheFormat)
{
    // "abc" in a lower part, padded with one zero byte.
    const Parsed abc = parse("0x61,0x62,0x63,");
    EXPECT_EQ(codes(convertMAscii85(abc.upper, abc.bytes.data(), static_cast<unsigned>(abc.bytes.size()))),
              (std::vector<int>{0x79, 0x40, 0x3A, 0x45, 0x5E, 0x48}));

    // The short groups and FF FF FF FF in an upper part.
    const unsigned char groups[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(codes(convertMAscii85(true, groups, sizeof groups)),
              (std::vector<int>{0x59, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x73, 0x38, 0x57, 0x2D, 0x21}));

    const unsigned char two[] = {0, 0, 0, 2};
    EXPECT_EQ(codes(convertMAscii85(false, two, sizeof two)), (std::vector<int>{0x79, 0x21, 0x21, 0x21, 0x21, 0x23}));

    // An empty part is the mark alone.
    EXPECT_EQ(convertMAscii85(true, nullptr, 0), "Y");
    EXPECT_EQ(convertMAscii85(false, nullptr, 0), "y");
}

TEST(MAscii85, RoundTripOverEveryByteValue)
{
    // Every byte value in every position of a group, plus the words next to
    // the short forms, which must take the five-character form.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i)
        for (int pos = 0; pos < 4; ++pos)
            for (int k = 0; k < 4; ++k)
                bytes.push_back(k == pos ? static_cast<unsigned char>(i) : static_cast<unsigned char>(0x5A ^ k));
    const unsigned char nearShort[] = {0, 0, 0, 2, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE};
    bytes.insert(bytes.end(), std::begin(nearShort), std::end(nearShort));

    const wxString text = convertMAscii85(false, bytes.data(), static_cast<unsigned>(bytes.size()));
    for (const wxUniChar c : text)
        ASSERT_TRUE(c.GetValue() >= 0x21 && c.GetValue() <= 0x7E) << "printable ASCII only";
    EXPECT_EQ(decodeMAscii85(text), bytes);
}

} // namespace
